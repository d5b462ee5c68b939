// Small models that have each shown a wrong answer, a hang or a poor message,
// each solved by vx solve with the primal and with the dual method. The
// expected outcome, objective, values and duals are glpsol's (GLPK 5.0,
// `glpsol --freemps --nopresol -w`, the model written in GLPK's conventions:
// the objective constant as the objective row's right-hand side with its sign
// turned, no OBJSENSE but --max). Where glpsol's duals are one choice among
// several optimal ones (a degenerate optimum), the table leaves them out
// (NO_CHECK) and the certificate of lp_support.h alone judges them; every
// optimal answer is certified in any case. Every run has --time-limit 20 and
// is killed after 60 s, so that a simplex that cycles fails its case instead
// of hanging the suite.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/batch/batch_support.h"
#include "tests/batch/lp_support.h"

namespace {

using vx::test::json_named;
using vx::test::TempDir;

constexpr double NO_CHECK = 1e300;  // a value or marginal the table does not pin down
constexpr double TOLERANCE = 1e-6;

struct Expect {
    const char* name;  // a column or a row of the model
    double value;      // a column's value or a row's activity
    double marginal;   // a column's reduced cost or a row's dual
};

struct HardCase {
    const char* name = "";     // the test's name
    const char* meaning = "";  // what the case is and what it shows
    std::string model = {};    // free MPS, as vx solve reads it
    const char* status = "";  // the JSON status; empty: not checked
    int exit_status = 0;
    double objective = NO_CHECK;  // NO_CHECK where there is none
    double objective_tolerance = TOLERANCE;  // relative to max(1, |objective|)
    std::vector<Expect> columns = {};  // glpsol's values and reduced costs
    std::vector<Expect> rows = {};     // glpsol's activities and duals
    // The message (or the error) holds this text; empty: not checked.
    std::string message_has = {};
    // ... and one of these (a limit named in any of its forms); empty: not checked.
    std::vector<std::string> message_has_one_of = {};
    // ... and none of these.
    std::vector<std::string> message_lacks = {};
    // Among the violated rows and columns of an infeasible outcome (every
    // one is checked) a row is named.
    bool names_violated_row = false;
    // Refused before any program runs: with --keep, no installation is left.
    bool refused_before_run = false;
};

// 600 rows x_i <= 10 + i: each on a column of its own, or all on one column.
std::string six_hundred_rows(bool one_column) {
    std::string rows, columns = one_column ? " x obj -1\n" : "", rhs;
    for (int i = 1; i <= 600; ++i) {
        const std::string r = "r" + std::to_string(i);
        rows += " L " + r + "\n";
        columns += one_column ? " x " + r + " 1\n" : " x" + std::to_string(i) + " obj -1 " + r + " 1\n";
        rhs += " rhs " + r + " " + std::to_string(10 + i) + "\n";
    }
    return "NAME rows600\nROWS\n N obj\n" + rows + "COLUMNS\n" + columns + "RHS\n" + rhs + "ENDATA\n";
}

// An unbounded maximum: X1..X16 and X18..X20 have upper bounds, X5 is free
// (split in two by the system, so that its own column numbers differ from
// the model's), X17 grows without end along row c2 (X17 - X18 - X19 - X20 >=
// -4), so that X17 is the column whose ray the simplex finds.
std::string unbounded_x17() {
    std::string text = "NAME unb17\nOBJSENSE\n    MAX\nROWS\n N profit\n L c1\n G c2\n E c3\nCOLUMNS\n";
    std::string bounds = "BOUNDS\n";
    for (int j = 1; j <= 20; ++j) {
        const std::string x = "X" + std::to_string(j);
        if (j == 5) {
            text += " X5 c3 1\n";
            bounds += " FR b X5\n";
            continue;
        }
        text += " " + x + " profit 1\n";
        if (j == 17) text += " X17 c2 1\n";
        else if (j >= 18) text += " " + x + " c2 -1\n";
        else text += " " + x + " c1 1\n";
        if (j == 4) text += " X4 c3 -1\n";
        if (j != 17) bounds += " UP b " + x + " 10\n";
    }
    return text + "RHS\n rhs c1 50 c2 -4\n" + bounds + "ENDATA\n";
}

std::vector<HardCase> hard_cases() {
    return {
        {.name = "OneColumnTwoActiveRows",
         .meaning = "one column, two rows active at once: 9.293 x = 65.9803, 138.22 x >= 981.362 (138.22 x 7.1 "
                    "exactly); min x",
         .model = "NAME onecol\nROWS\n N obj\n E r0\n G r1\nCOLUMNS\n x obj 1 r0 9.293\n x r1 138.22\n"
                  "RHS\n rhs r0 65.9803 r1 981.362\nENDATA\n",
         .status = "optimal",
         .objective = 7.1,
         // glpsol: r0 dual 0.107608 (1/9.293) and r1 basic; that is one choice
         // of many (any y0 and y1 >= 0 with 9.293 y0 + 138.22 y1 = 1).
         .columns = {{"x", 7.1, 0}},
         .rows = {{"r0", 65.9803, NO_CHECK}, {"r1", 981.362, NO_CHECK}}},
        {.name = "KuhnCycling",
         .meaning = "Kuhn's cycling example: min -2x1 - 3x2 + x3 + 12x4 over three <= rows; the optimum is dual "
                    "degenerate (x2 and x4 have reduced cost 0 at glpsol's x1 = x3 = 2), so only the objective is "
                    "glpsol's alone",
         .model = "NAME kuhn\nROWS\n N cost\n L r1\n L r2\n L r3\nCOLUMNS\n x1 cost -2 r1 -2\n"
                  " x1 r2 0.3333333333333333 r3 2\n x2 cost -3 r1 -9\n x2 r2 1 r3 3\n x3 cost 1 r1 1\n"
                  " x3 r2 -0.3333333333333333 r3 -1\n x4 cost 12 r1 9\n x4 r2 -2 r3 -12\nRHS\n rhs r3 2\nENDATA\n",
         .status = "optimal",
         .objective = -2},
        {.name = "EquationImpliedBound",
         .meaning = "x + y - z = 0 with x <= 3, y <= 4; min -z: z basic at 7, dual 1 on the equation, x and y at "
                    "their upper bounds with reduced cost -1",
         .model = "NAME eqz\nROWS\n N cost\n E e\nCOLUMNS\n x e 1\n y e 1\n z cost -1 e -1\nBOUNDS\n UP b x 3\n"
                  " UP b y 4\nENDATA\n",
         .status = "optimal",
         .objective = -7,
         .columns = {{"x", 3, -1}, {"y", 4, -1}, {"z", 7, 0}},
         .rows = {{"e", 0, 1}}},
        {.name = "ZeroSingletonRow",
         .meaning = "min 3x + y, 2x <= 0, y >= 1: dual 0 on the <= row, reduced cost 3 on x",
         .model = "NAME zrow\nROWS\n N cost\n L r1\n G r2\nCOLUMNS\n x cost 3 r1 2\n y cost 1 r2 1\nRHS\n"
                  " rhs r2 1\nENDATA\n",
         .status = "optimal",
         .objective = 1,
         .columns = {{"x", 0, 3}, {"y", 1, 0}},
         .rows = {{"r1", 0, 0}, {"r2", 1, 1}}},
        {.name = "FixedColumnsWithCost",
         .meaning = "fixed columns with a cost (FX 0 and FX 5, cost -1 each) and R1: x <= 0 with cost -1 on x: "
                    "the objective -5 exactly, nothing of a widened fixed range left over",
         .model = "NAME fixed\nROWS\n N cost\n L R1\n L R2\nCOLUMNS\n f0 cost -1 R2 1\n f5 cost -1 R2 1\n"
                  " x cost -1 R1 1\n x R2 1\nRHS\n rhs R2 10\nBOUNDS\n FX b f0 0\n FX b f5 5\nENDATA\n",
         .status = "optimal",
         .objective = -5,
         .objective_tolerance = 1e-9,
         .columns = {{"f0", 0, -1}, {"f5", 5, -1}, {"x", 0, 0}},
         .rows = {{"R1", 0, -1}, {"R2", 5, 0}}},
        {.name = "EquationAgainstLowerBound",
         .meaning = "2 x = 0 with x >= 1: infeasible, found by the import",
         .model = "NAME eq2x\nROWS\n N cost\n E r\nCOLUMNS\n x cost 1 r 2\nBOUNDS\n LO b x 1\nENDATA\n",
         .status = "infeasible",
         .exit_status = 10},
        {.name = "NoColumns",
         .meaning = "no columns, rows whose limits admit 0, the objective constant 2.5 (RHS -2.5 on the objective "
                    "row): optimal, the objective the constant",
         .model = "NAME nocol\nROWS\n N cost\n L r1\n G r2\n E r3\nCOLUMNS\nRHS\n rhs r1 5 r2 -3\n rhs cost -2.5\n"
                  "ENDATA\n",
         .status = "optimal",
         .objective = 2.5,
         .rows = {{"r1", 0, 0}, {"r2", 0, 0}, {"r3", 0, 0}}},
        {.name = "SixHundredRowsOwnColumns",
         .meaning = "600 rows x_i <= 10 + i on 600 columns: too large for the system, refused before any program runs",
         .model = six_hundred_rows(false),
         .exit_status = 30,
         .message_has_one_of = {"800", "1200", "2000"},
         .message_lacks = {"INTERNAL ERROR"},
         .refused_before_run = true},
        {.name = "SixHundredRowsOneColumn",
         .meaning = "600 rows x <= 10 + i on one column: too large for the system, refused before any program runs",
         .model = six_hundred_rows(true),
         .exit_status = 30,
         .message_has_one_of = {"800", "1200", "2000"},
         .message_lacks = {"INTERNAL ERROR"},
         .refused_before_run = true},
        {.name = "InfeasibleNamesRow",
         .meaning = "demand x + y >= 5 against capacity x + y <= 3: no objective, a violated row named",
         .model = "NAME infrow\nROWS\n N cost\n G demand\n L capacity\n L other\nCOLUMNS\n x cost 1 demand 1\n"
                  " x capacity 1\n y cost 2 demand 1\n y capacity 1 other 1\nRHS\n rhs demand 5 capacity 3\n rhs other 8\n"
                  "ENDATA\n",
         .status = "infeasible",
         .exit_status = 10,
         .names_violated_row = true},
        {.name = "UnboundedNamesX17",
         .meaning = "unbounded along X17: the message names X17, not the system's own column number",
         .model = unbounded_x17(),
         .status = "unbounded",
         .exit_status = 20,
         .message_has = "X17",
         .message_lacks = {"#"}},
    };
}

// The message of an answer: its "message" and "error" texts.
std::string message_of(const nlohmann::json& j) {
    std::string s;
    if (j.is_object() && j.contains("message") && j["message"].is_string()) s += j["message"].get<std::string>();
    if (j.is_object() && j.contains("error") && j["error"].is_string()) s += " " + j["error"].get<std::string>();
    return s;
}

void check_numbers(const nlohmann::json& list, const std::vector<Expect>& expected, const char* value_key,
                   const char* marginal_key) {
    for (const Expect& e : expected) {
        const nlohmann::json& item = json_named(list, e.name);
        ASSERT_FALSE(item.is_null()) << e.name << " missing";
        if (e.value != NO_CHECK) {
            ASSERT_TRUE(item[value_key].is_number()) << e.name;
            EXPECT_NEAR(item[value_key].get<double>(), e.value, TOLERANCE * std::max(1.0, std::fabs(e.value)))
                << e.name << " " << value_key;
        }
        if (e.marginal != NO_CHECK) {
            ASSERT_TRUE(item[marginal_key].is_number()) << e.name;
            EXPECT_NEAR(item[marginal_key].get<double>(), e.marginal, TOLERANCE * std::max(1.0, std::fabs(e.marginal)))
                << e.name << " " << marginal_key;
        }
    }
}

const std::vector<HardCase>& all_cases();

class HardCases : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(HardCases, GiveGlpsolsAnswer) {
    const HardCase& c = all_cases()[static_cast<size_t>(std::get<0>(GetParam()))];
    const bool dual = std::get<1>(GetParam());
    TempDir dir("hard");
    const std::string file = vx::test::write_model(dir, "m.mps", c.model);
    std::vector<std::string> args = {file, "--json", "--time-limit", "20"};
    if (dual) args.push_back("--dual");
    if (c.refused_before_run) args.push_back("--keep");
    const vx::test::SolveRun r = vx::test::run_solve(args, dir.path(), 60);
    SCOPED_TRACE(std::string(c.meaning) + (dual ? " (dual)\n" : " (primal)\n") + r.child.out + r.child.err);
    ASSERT_FALSE(r.child.timed_out) << "no answer within 60 s";
    EXPECT_EQ(r.child.exit_status, c.exit_status);
    ASSERT_TRUE(r.json.is_object()) << "no JSON object on standard output";
    const std::string status = r.json.value("status", std::string());
    if (*c.status != '\0') {
        EXPECT_EQ(status, c.status);
    }
    const std::string message = message_of(r.json);

    if (c.refused_before_run) {
        EXPECT_TRUE(status == "refused" || status == "aborted") << status;
        size_t left = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++left;
        EXPECT_EQ(left, 1u) << "an installation was made: a program ran";
    }
    if (!c.message_has.empty()) {
        EXPECT_NE(message.find(c.message_has), std::string::npos) << message;
    }
    for (const std::string& t : c.message_lacks) EXPECT_EQ(message.find(t), std::string::npos) << message;
    if (!c.message_has_one_of.empty()) {
        bool found = false;
        for (const std::string& t : c.message_has_one_of) found = found || message.find(t) != std::string::npos;
        EXPECT_TRUE(found) << "the message names no limit: " << message;
    }

    const vx::test::LpModel model = vx::test::parse_mps(c.model);
    if (std::string(c.status) == "infeasible") {
        const std::vector<std::string> faults = vx::test::check_infeasible(model, r.json);
        EXPECT_TRUE(faults.empty()) << vx::test::fault_lines(faults);
        bool a_row = false;
        for (const nlohmann::json& v : r.json.value("violated", nlohmann::json::array()))
            a_row = a_row || !v.value("row", std::string()).empty();
        if (c.names_violated_row) {
            EXPECT_TRUE(a_row) << "no violated row named";
        }
    }
    if (std::string(c.status) != "optimal") return;

    ASSERT_TRUE(r.json["objective"].is_number());
    EXPECT_NEAR(r.json["objective"].get<double>(), c.objective, c.objective_tolerance * std::max(1.0, std::fabs(c.objective)));
    check_numbers(r.json["columns"], c.columns, "value", "reduced_cost");
    check_numbers(r.json["rows"], c.rows, "activity", "dual");
    const std::vector<std::string> faults = vx::test::certify_optimum(model, r.json);
    EXPECT_TRUE(faults.empty()) << "not an optimum of the model:\n" << vx::test::fault_lines(faults);
}

const std::vector<HardCase>& all_cases() {
    static const std::vector<HardCase> cases = hard_cases();
    return cases;
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
    return std::string(all_cases()[static_cast<size_t>(std::get<0>(info.param))].name) +
           (std::get<1>(info.param) ? "_dual" : "_primal");
}

INSTANTIATE_TEST_SUITE_P(Table, HardCases,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(all_cases().size())), ::testing::Bool()),
                         case_name);

// The certificate that judges every optimal answer above, on the equation
// case: glpsol's answer passes, and each way of being wrong is caught.
TEST(Certificate, PassesTheOptimumAndCatchesEachWayOfMissingIt) {
    std::string text;
    for (const HardCase& c : all_cases())
        if (std::string(c.name) == "EquationImpliedBound") text = c.model;  // x + y - z = 0, min -z
    const vx::test::LpModel model = vx::test::parse_mps(text);
    ASSERT_EQ(model.columns.size(), 3u);
    const nlohmann::json right = nlohmann::json::parse(R"({"status": "optimal", "objective": -7,
        "columns": [{"name": "x", "value": 3, "reduced_cost": -1, "status": "upper"},
                    {"name": "y", "value": 4, "reduced_cost": -1, "status": "upper"},
                    {"name": "z", "value": 7, "reduced_cost": 0, "status": "basic"}],
        "rows": [{"name": "e", "activity": 0, "slack": 0, "dual": 1}]})");
    EXPECT_TRUE(vx::test::certify_optimum(model, right).empty())
        << vx::test::fault_lines(vx::test::certify_optimum(model, right));
    struct Wrong {
        const char* meaning;
        const char* pointer;  // a JSON pointer into the answer
        nlohmann::json value;
    } wrongs[] = {
        {"a dual of 0 on the equation (z's reduced cost is then -1, not 0)", "/rows/0/dual", 0},
        {"z off the equation", "/columns/2/value", 6.5},
        {"x above its upper bound", "/columns/0/value", 3.5},
        {"the objective not c x", "/objective", -7.5},
        {"x's reduced cost not c - A'y", "/columns/0/reduced_cost", 0},
        {"x reported at its lower bound", "/columns/0/status", "lower"},
        {"a reported activity that is not A x", "/rows/0/activity", 1},
    };
    for (const Wrong& w : wrongs) {
        nlohmann::json answer = right;
        answer[nlohmann::json::json_pointer(w.pointer)] = w.value;
        EXPECT_FALSE(vx::test::certify_optimum(model, answer).empty()) << w.meaning;
    }
    // x strictly between its bounds with a reduced cost not 0.
    nlohmann::json inside = right;
    inside["columns"][0]["value"] = 2.5;
    inside["columns"][2]["value"] = 6.5;
    inside["objective"] = -6.5;
    EXPECT_FALSE(vx::test::certify_optimum(model, inside).empty());
    // The same answer for max -z: x and y at their upper bounds with a
    // negative reduced cost would improve the maximum by leaving them.
    vx::test::LpModel maximum = model;
    maximum.maximize = true;
    EXPECT_FALSE(vx::test::certify_optimum(maximum, right).empty());
    // A column missing from the answer.
    nlohmann::json missing = right;
    missing["columns"].erase(1);
    EXPECT_FALSE(vx::test::certify_optimum(model, missing).empty());
    // An infeasible outcome naming what is not in the model, or no amount.
    const nlohmann::json stranger = nlohmann::json::parse(R"({"objective": null, "violated": [{"row": "s.e", "amount": 2}]})");
    EXPECT_FALSE(vx::test::check_infeasible(model, stranger).empty());
    const nlohmann::json no_amount = nlohmann::json::parse(R"({"objective": null, "violated": [{"row": "e", "amount": 0}]})");
    EXPECT_FALSE(vx::test::check_infeasible(model, no_amount).empty());
    const nlohmann::json named = nlohmann::json::parse(R"({"objective": null, "violated": [{"column": "z", "amount": 1}]})");
    EXPECT_TRUE(vx::test::check_infeasible(model, named).empty());
}

}  // namespace
