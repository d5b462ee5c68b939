// vx solve end to end: the real VX-GEN, VX-OPT and VX-PS4 in a temporary
// installation, headless. Small models whose optimum, values and duals are
// known by hand, each one for a translation the import makes; bad models;
// the command-line conventions.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "tests/batch/batch_support.h"
#include "tests/support/files.h"
#include "tests/support/install.h"

namespace {

using vx::test::dense_rows;
using vx::test::json_named;
using vx::test::run_solve;
using vx::test::TempDir;
using vx::test::write_model;

// The margin is absolute, not relative. At the case whose optimum is 12345667 it asks for about
// twelve correct digits, so a printout or a sum in single precision with a fraction would show up
// there first.
constexpr double TOLERANCE = 1e-5;

// One record serves columns and rows alike. The list it stands in decides what it is held against:
// value and reduced_cost in KnownCase::columns, activity and dual in KnownCase::rows.
struct Expect {
    const char* name;  // a column or row of the model
    double value;      // a column's value or a row's activity
    // The sign follows the model's own sense and is not turned round for a maximum. In the first
    // case c1 has dual 2, as one more unit of right-hand side adds 2 to the profit, and x has 3 -
    // 2 * 1 = 1. At an upper bound in a minimum it is negative, as z has -1.
    double marginal;   // a column's reduced cost or a row's dual
};

// The columns and rows are looked up by name, so their order here is free. An empty list checks
// nothing, as for the model without columns. Put new cases at the end of KNOWN: later tests take
// models from it by index (0, 1, 2, 5 and 8) and rely on what those models contain.
struct KnownCase {
    const char* meaning;
    const char* model;
    // This includes the objective's constant, which MPS gives as a right-hand side with its sign
    // turned. The last case is the first one with -5 on the profit row, so 11 becomes 16 while its
    // values and duals stay.
    double objective;
    std::vector<Expect> columns;
    std::vector<Expect> rows;
};

// Every case: the optimum worked out by hand (duals as d objective / d rhs,
// reduced costs as cost minus the duals' prices).
const KnownCase KNOWN[] = {
    {"plain: max 3x + 2y, x + y <= 4, x + 3y <= 7, x <= 3",
     "NAME plain\nOBJSENSE\n    MAX\nROWS\n N profit\n L c1\n L c2\nCOLUMNS\n x profit 3 c1 1\n x c2 1\n"
     " y profit 2 c1 1\n y c2 3\nRHS\n c1 4 c2 7\nBOUNDS\n UP B x 3\nENDATA\n",
     11, {{"x", 3, 1}, {"y", 1, 0}}, {{"c1", 4, 2}, {"c2", 6, 0}}},
    {"negative lower bound: min x + 2y, x + y >= -3, x >= -5",
     "NAME neglo\nROWS\n N cost\n G c1\nCOLUMNS\n x cost 1 c1 1\n y cost 2 c1 1\nRHS\n c1 -3\n"
     "BOUNDS\n LO B x -5\nENDATA\n",
     -3, {{"x", -3, 0}, {"y", 0, 1}}, {{"c1", -3, 1}}},
    {"free column: min x, x + y >= -4, -x + y <= 6, x free",
     "NAME free\nROWS\n N cost\n G c1\n L c2\nCOLUMNS\n x cost 1 c1 1\n x c2 -1\n y c1 1 c2 1\n"
     "RHS\n c1 -4 c2 6\nBOUNDS\n FR B x\nENDATA\n",
     -5, {{"x", -5, 0}, {"y", 1, 0}}, {{"c1", -4, 0.5}, {"c2", 6, -0.5}}},
    {"MI bound with an upper bound: the same model, x <= 10 and no lower bound",
     "NAME mi\nROWS\n N cost\n G c1\n L c2\nCOLUMNS\n x cost 1 c1 1\n x c2 -1\n y c1 1 c2 1\n"
     "RHS\n c1 -4 c2 6\nBOUNDS\n MI B x\n UP B x 10\nENDATA\n",
     -5, {{"x", -5, 0}, {"y", 1, 0}}, {{"c1", -4, 0.5}, {"c2", 6, -0.5}}},
    {"FX bound: min x + y, x + y >= 2, x fixed at -1",
     "NAME fx\nROWS\n N cost\n G c1\nCOLUMNS\n x cost 1 c1 1\n y cost 1 c1 1\nRHS\n c1 2\n"
     "BOUNDS\n FX B x -1\nENDATA\n",
     2, {{"x", -1, 0}, {"y", 3, 0}}, {{"c1", 2, 1}}},
    {"negative UP alone: min -x, x + y >= -10, x <= -2 (no lower bound)",
     "NAME upneg\nROWS\n N cost\n G c1\nCOLUMNS\n x cost -1 c1 1\n y c1 1\nRHS\n c1 -10\n"
     "BOUNDS\n UP B x -2\nENDATA\n",
     2, {{"x", -2, -1}, {"y", 0, 0}}, {{"c1", -2, 0}}},
    {"a range on each row kind: max x + y, 2 <= x <= 4, 1 <= y <= 3, 5 <= x + y <= 8, -2 <= y - x <= 0",
     "NAME ranges\nOBJSENSE MAX\nROWS\n N obj\n L r1\n G r2\n E r3\n E r4\nCOLUMNS\n x obj 1 r1 1\n x r3 1 r4 -1\n"
     " y obj 1 r2 1\n y r3 1 r4 1\nRHS\n r1 4 r2 1\n r3 5\nRANGES\n r1 2 r2 2\n r3 3 r4 -2\nENDATA\n",
     7, {{"x", 4, 0}, {"y", 3, 0}}, {{"r1", 4, 1}, {"r2", 3, 1}, {"r3", 7, 0}, {"r4", -1, 0}}},
    {"zero-right-hand-side singleton row: max 2x + y, x + y <= 10, s: x <= 0",
     "NAME single\nOBJSENSE MAX\nROWS\n N obj\n L c1\n L s\nCOLUMNS\n x obj 2 c1 1\n x s 1\n y obj 1 c1 1\n"
     "RHS\n c1 10\nENDATA\n",
     10, {{"x", 0, 0}, {"y", 10, 0}}, {{"c1", 10, 1}, {"s", 0, 1}}},
    {"a row named demand#3: max 3x + 2y, demand#3: x - y <= 1, x + y <= 4",
     "NAME demand\nOBJSENSE\n MAX\nROWS\n N obj\n L demand#3\n L c2\nCOLUMNS\n x obj 3 demand#3 1\n x c2 1\n"
     " y obj 2 demand#3 -1\n y c2 1\nRHS\n demand#3 1 c2 4\nENDATA\n",
     10.5, {{"x", 2.5, 0}, {"y", 1.5, 0}}, {{"demand#3", 1, 0.5}, {"c2", 4, 2.5}}},
    {"OBJSENSE MAXIMIZE after the keyword",
     "NAME sense\nOBJSENSE MAXIMIZE\nROWS\n N obj\n L c1\nCOLUMNS\n x obj 1 c1 1\nRHS\n c1 4\nENDATA\n", 4,
     {{"x", 4, 0}}, {{"c1", 4, 1}}},
    {"reduced costs at a lower and an upper bound, minimized: min y - z, y >= 2, z <= 3, y + z <= 10",
     "NAME rcmin\nROWS\n N obj\n L r\nCOLUMNS\n y obj 1 r 1\n z obj -1 r 1\nRHS\n r 10\n"
     "BOUNDS\n LO b y 2\n UP b z 3\nENDATA\n",
     -1, {{"y", 2, 1}, {"z", 3, -1}}, {{"r", 5, 0}}},
    {"reduced costs at a lower and an upper bound, maximized: max -y + z, y >= 2, z <= 3, y + z <= 10",
     "NAME rcmax\nOBJSENSE MAX\nROWS\n N obj\n L r\nCOLUMNS\n y obj -1 r 1\n z obj 1 r 1\nRHS\n r 10\n"
     "BOUNDS\n LO b y 2\n UP b z 3\nENDATA\n",
     1, {{"y", 2, -1}, {"z", 3, 1}}, {{"r", 5, 0}}},
    {"a zero-right-hand-side singleton row whose column's own bound holds: min 3x + y, r: 2x <= 0, g: y >= 1",
     "NAME ownbound\nROWS\n N cost\n L r\n G g\nCOLUMNS\n x cost 3 r 2\n y cost 1 g 1\nRHS\n rhs g 1\nENDATA\n", 1,
     {{"x", 0, 3}, {"y", 1, 0}}, {{"r", 0, 0}, {"g", 1, 1}}},
    {"a shift rounded once: min x, big: 2x >= 24691334, -7 <= x <= 12345667 (integer)",
     "NAME shift\nROWS\n N cost\n G big\nCOLUMNS\n M1 'MARKER' 'INTORG'\n x cost 1 big 2\n M2 'MARKER' 'INTEND'\n"
     "RHS\n rhs big 24691334\nBOUNDS\n LO b x -7\n UP b x 12345667\nENDATA\n",
     12345667, {{"x", 12345667, 0}}, {{"big", 24691334, 0.5}}},
    {"no columns: the objective is the constant, every row's activity 0",
     "NAME nocol\nROWS\n N obj\n L c\n G g\n E e\nCOLUMNS\nRHS\n rhs c 5 g -1\n rhs obj -2.5\nENDATA\n", 2.5, {},
     {{"c", 0, 0}, {"g", 0, 0}, {"e", 0, 0}}},
    {"an objective constant: RHS -5 on the objective row adds 5",
     "NAME const\nOBJSENSE MAX\nROWS\n N profit\n L c1\n L c2\nCOLUMNS\n x profit 3 c1 1\n x c2 1\n"
     " y profit 2 c1 1\n y c2 3\nRHS\n c1 4 c2 7\n profit -5\nBOUNDS\n UP B x 3\nENDATA\n",
     16, {{"x", 3, 1}, {"y", 1, 0}}, {{"c1", 4, 2}, {"c2", 6, 0}}},
};

// The parameter is an index into KNOWN and whether to pass --dual. The class is empty because
// TEST_P needs a fixture but the test keeps no state between runs.
class KnownOptimum : public ::testing::TestWithParam<std::tuple<int, bool>> {};

// Runs vx solve on one model with one method and holds its JSON report against the hand-worked
// figures. Both methods must give the same values and marginals, so each model here needs a single
// optimal solution with a single set of duals.
TEST_P(KnownOptimum, GivesTheModelsOwnOptimumValuesAndDuals) {
    const KnownCase& k = KNOWN[std::get<0>(GetParam())];
    const bool dual = std::get<1>(GetParam());
    TempDir dir("solve");
    const std::string model = write_model(dir, "m.mps", k.model);
    std::vector<std::string> args = {model, "--json"};
    if (dual) args.push_back("--dual");
    const auto r = run_solve(args, dir.path());
    // Set before the first check, so that each failure below shows the case, the method and all
    // that the run printed.
    SCOPED_TRACE(std::string(k.meaning) + (dual ? " (dual)" : " (primal)") + "\n" + r.child.out + r.child.err);
    ASSERT_EQ(r.child.exit_status, 0);
    // The lookups by key below need an object. A run that printed something else stops here with
    // its output in the trace.
    ASSERT_TRUE(r.json.is_object());
    EXPECT_EQ(r.json["status"], "optimal");
    // The report must name the method asked for. The figures alone could not tell, as they are the
    // same for both.
    EXPECT_EQ(r.json["method"], dual ? "dual" : "primal");
    EXPECT_NEAR(r.json["objective"].get<double>(), k.objective, TOLERANCE);
    for (const Expect& e : k.columns) {
        const auto& c = json_named(r.json["columns"], e.name);
        // A name that is not in the report comes back as null. Stopping here keeps the next lines
        // from reading fields of a null value.
        ASSERT_FALSE(c.is_null()) << e.name;
        EXPECT_NEAR(c["value"].get<double>(), e.value, TOLERANCE) << e.name;
        EXPECT_NEAR(c["reduced_cost"].get<double>(), e.marginal, TOLERANCE) << e.name;
    }
    for (const Expect& e : k.rows) {
        const auto& row = json_named(r.json["rows"], e.name);
        ASSERT_FALSE(row.is_null()) << e.name;
        EXPECT_NEAR(row["activity"].get<double>(), e.value, TOLERANCE) << e.name;
        EXPECT_NEAR(row["dual"].get<double>(), e.marginal, TOLERANCE) << e.name;
    }
    // Nothing is left behind: the fresh installation is gone.
    size_t left = 0;
    // Entries are counted, not looked at, hence the unused variable. The folder held one file
    // before the run, the model, so a count of 2 means that the run left something.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++left;
    EXPECT_EQ(left, 1u) << "only the model file stays in TMPDIR";
}

// Every model is crossed with false and true: 16 models give 32 tests. The range is taken from the
// size of KNOWN, so a case added there is run by both methods without a change here.
INSTANTIATE_TEST_SUITE_P(Translations, KnownOptimum,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(KNOWN))), ::testing::Bool()));

}  // namespace

namespace {

// A model of n columns and no row but the objective. The file then has n + 1 names, so n = 800
// gives 801, the first count past the limit of 800.
std::string many_columns(int n) {
    std::string text = "NAME big\nROWS\n N obj\nCOLUMNS\n";
    for (int j = 1; j <= n; ++j) text += " x" + std::to_string(j) + " obj 1\n";
    return text + "ENDATA\n";
}

// Bytes that look random but are the same at each run, as the seed is fixed, so a failure can be
// repeated. The text may hold zero bytes and must be passed on as a std::string with its length.
std::string random_bytes() {
    std::string s;
    unsigned v = 12345;
    for (int i = 0; i < 2048; ++i) {
        // Unsigned arithmetic wraps at 2^32 by rule of the language, which this generator depends
        // on; a signed int would overflow with undefined behaviour. The first step turns 12345
        // into 3554416254.
        v = v * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat after a few
        // steps. From 3554416254 the shift gives 54236, whose low byte is 0xDC.
        s += static_cast<char>((v >> 16) & 0xFF);
    }
    s[0] = 'Q';
    return s;
}

// A refusal shows in three places: exit status 2, the file, line and reason on standard error, and
// REFUSED on standard output. The folder is counted too, since the model has to be read before an
// installation is made for it.
TEST(SolveBadModels, AreRefusedWithLineAndReasonAndNothingRuns) {
    struct Case {
        const char* meaning;
        // A std::string and not a const char*, since two texts are built at run time and the
        // random one may hold zero bytes, at which a C string would end.
        std::string text;
        const char* where;   // ":LINE:" in the message
        const char* reason;
    } cases[] = {
        {"missing section", "NAME x\nROWS\n N obj\nENDATA\n", ":4:", "no COLUMNS"},
        {"unknown row in COLUMNS", "NAME x\nROWS\n N obj\nCOLUMNS\n x nosuch 1\nENDATA\n", ":5:", "unknown row nosuch"},
        {"a number that is not one", "NAME x\nROWS\n N obj\nCOLUMNS\n x obj one\nENDATA\n", ":5:", "not a number"},
        {"a fixed-form line in a free-form file", "NAME x\nROWS\n N obj\nCOLUMNS\n x obj 1\n              obj 2\nENDATA\n",
         ":6:", "in free form"},
        {"an empty file", "", ":1:", "empty"},
        {"random bytes", random_bytes(), ":1:", "not a text line"},
    };
    for (const Case& c : cases) {
        TempDir dir("bad");
        const std::string model = write_model(dir, "bad.mps", c.text);
        const auto r = run_solve({model}, dir.path());
        SCOPED_TRACE(std::string(c.meaning) + "\n" + r.child.out + r.child.err);
        EXPECT_EQ(r.child.exit_status, 2);
        // Path and line are searched as one string, such as bad.mps:5: after the folder, so a
        // right line number beside another file's name does not pass.
        EXPECT_NE(r.child.err.find(model + c.where), std::string::npos);
        EXPECT_NE(r.child.err.find(c.reason), std::string::npos);
        EXPECT_NE(r.child.out.find("REFUSED"), std::string::npos);
        size_t left = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++left;
        EXPECT_EQ(left, 1u) << "no installation was made";
    }
}

// The path itself cannot be used here, so no line is expected in the message. The two cases need
// different words: a path with nothing there cannot be read, and a folder is there but is not a
// file.
TEST(SolveBadModels, AMissingFileOrAFolderIsRefused) {
    TempDir dir("bad");
    auto r = run_solve({(dir / "nosuch.mps").string()}, dir.path());
    EXPECT_EQ(r.child.exit_status, 2);
    EXPECT_NE(r.child.err.find("cannot be read"), std::string::npos) << r.child.err;
    r = run_solve({dir.path().string()}, dir.path());
    EXPECT_EQ(r.child.exit_status, 2);
    EXPECT_NE(r.child.err.find("is not a file"), std::string::npos) << r.child.err;
}

// One column under many rows, x <= 10 + i for row i, with cost -1 so that x is pushed up against
// them. With 600 rows the file has 602 names, within the limit, and the system needs 1 objective +
// 600 rows + 1 column + 600 slacks + 600 artificials = 1802.
std::string rows_of_one_column(int rows) {
    std::string text = "NAME rows\nROWS\n N obj\n";
    for (int i = 0; i < rows; ++i) text += " L r" + std::to_string(i) + "\n";
    text += "COLUMNS\n x obj -1\n";
    for (int i = 0; i < rows; ++i) text += " x r" + std::to_string(i) + " 1\n";
    text += "RHS\n";
    for (int i = 0; i < rows; ++i) text += " rhs r" + std::to_string(i) + " " + std::to_string(10 + i) + "\n";
    return text + "ENDATA\n";
}

// Columns without a lower bound, each of which the system holds as two. 400 of them are 401 names
// in the file, which passes, but 800 columns and the objective in the system, 801, which does not.
std::string free_columns(int n) {
    std::string text = "NAME split\nROWS\n N obj\nCOLUMNS\n";
    // The bounds are collected in the same loop and added after it, because the BOUNDS section has
    // to follow the whole of COLUMNS.
    std::string bounds = "BOUNDS\n";
    for (int j = 1; j <= n; ++j) {
        text += " x" + std::to_string(j) + " obj 1\n";
        bounds += " FR B x" + std::to_string(j) + "\n";
    }
    return text + bounds + "ENDATA\n";
}

// A model beyond a limit of the programs ends as an abort does (exit status
// 30, the message with the counts and the limit) before any program runs.
TEST(SolveOutcomes, AModelTooLargeForTheSystemIsAbortedBeforeAnyProgramRuns) {
    // The first text is too large as a file; the other two become too large only by what the
    // import adds. That is why their messages count the system's names and the first counts rows
    // and columns.
    struct Case {
        const char* meaning;
        std::string text;
        const char* message;
    } cases[] = {
        {"801 names in the file (the objective and 800 columns)", many_columns(800), "more than 800 rows and columns"},
        {"400 free columns: 800 system columns and the objective", free_columns(400), "801 names where the system holds 800"},
        {"600 rows x <= 10 + i: their slacks and artificials", rows_of_one_column(600), "1802 names where the system holds 800"},
    };
    for (const Case& c : cases) {
        TempDir dir("large");
        const std::string model = write_model(dir, "large.mps", c.text);
        auto r = run_solve({model, "--json"}, dir.path());
        SCOPED_TRACE(std::string(c.meaning) + "\n" + r.child.out + r.child.err);
        EXPECT_EQ(r.child.exit_status, 30);
        // value() with a default gives an empty string for a missing key, so a report without a
        // status fails this comparison and does not end the test with an exception.
        EXPECT_EQ(r.json.value("status", ""), "aborted");
        EXPECT_NE(r.json.value("message", "").find(c.message), std::string::npos);
        // The limit has to be met by the check before the run. An internal error could give the
        // same exit status and must not pass for it.
        EXPECT_EQ(r.json.value("message", "").find("INTERNAL ERROR"), std::string::npos);
        size_t left = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++left;
        EXPECT_EQ(left, 1u) << "no installation was made";
        // The same model without --json, since the outcome is worded separately in the plain
        // report.
        r = run_solve({model}, dir.path());
        EXPECT_EQ(r.child.exit_status, 30);
        EXPECT_NE(r.child.out.find("ABORTED"), std::string::npos);
    }
}

// The import's own findings of infeasibility are the infeasible outcome:
// exit status 10, no objective, the row that cannot be met.
TEST(SolveOutcomes, AnInfeasibilityTheImportFindsIsTheInfeasibleOutcome) {
    struct Case {
        const char* meaning;
        const char* text;
        const char* row;
        // How far the row is from being met at the best the bounds allow. With x >= 1 the row 2x =
        // 0 has at least 2, so it misses by 2; a row without columns has activity 0 and misses 5
        // by 5.
        double amount;
    } cases[] = {
        {"2x = 0 with x >= 1", "NAME eq2x\nROWS\n N cost\n E r\nCOLUMNS\n x cost 1 r 2\nBOUNDS\n LO b x 1\nENDATA\n", "r", 2},
        {"no columns and a row 0 >= 5", "NAME nocol\nROWS\n N obj\n G g\nCOLUMNS\nRHS\n rhs g 5\nENDATA\n", "g", 5},
    };
    for (const Case& c : cases) {
        TempDir dir("infeasible");
        const std::string model = write_model(dir, "m.mps", c.text);
        const auto r = run_solve({model, "--json"}, dir.path());
        SCOPED_TRACE(std::string(c.meaning) + "\n" + r.child.out + r.child.err);
        EXPECT_EQ(r.child.exit_status, 10);
        EXPECT_EQ(r.json.value("status", ""), "infeasible");
        // The key must be there and hold null. Asking for it first tells a report that left the
        // objective out from one that says there is none, and the lookup below needs the key.
        ASSERT_TRUE(r.json.contains("objective"));
        EXPECT_TRUE(r.json["objective"].is_null());
        ASSERT_TRUE(r.json["violated"].is_array());
        // Stops the test unless there is exactly one entry, as the next lines read entry 0.
        ASSERT_EQ(r.json["violated"].size(), 1u);
        EXPECT_EQ(r.json["violated"][0].value("row", ""), c.row);
        EXPECT_DOUBLE_EQ(r.json["violated"][0].value("amount", 0.0), c.amount);
    }
}

// 199 rows x_2i <= x_2i+1 over 400 columns: 80,400 cells, beyond the 64,000
// of a default installation; an installation of capacity 100 (--home) holds
// them, and keeps its capacity through the run.
TEST(SolveFiles, HomeChecksTheModelAgainstItsOwnCapacity) {
    std::string text = "NAME cells\nROWS\n N obj\n";
    for (int i = 0; i < 199; ++i) text += " L r" + std::to_string(i) + "\n";
    text += "COLUMNS\n";
    for (int j = 0; j < 400; ++j) {
        text += " x" + std::to_string(j) + " obj 1\n";
        // Two neighbouring columns share a row by the integer division: x0 and x1 go to r0 with 1
        // and -1, giving x0 - x1 <= 0, and x396 and x397 go to r198, the last row. Columns 398 and
        // 399 have no row left and stand in the objective alone.
        if (j < 398) text += " x" + std::to_string(j) + " r" + std::to_string(j / 2) + " " + (j % 2 == 0 ? "1" : "-1") + "\n";
    }
    text += "ENDATA\n";
    TempDir dir("capacity");
    const std::string model = write_model(dir, "cells.mps", text);
    // Without --home the run gets a new installation with the default capacity, so this is the
    // refusal that the larger installation below has to lift.
    auto r = run_solve({model, "--json"}, dir.path());
    EXPECT_EQ(r.child.exit_status, 30) << r.child.out << r.child.err;
    EXPECT_NE(r.json.value("message", "").find("80400 cells where the installation holds 64000"), std::string::npos)
        << r.json.dump();
    const auto inst = dir / "inst";
    ASSERT_TRUE(vx::test::install(inst, {"--capacity", "100"}));
    // Taken before the run, so that the comparison after it shows whether solving rewrote the
    // installation's figures, for example with the defaults.
    const std::vector<uint8_t> image = vx::test::read_bytes(inst / "C" / "VXSVC.IMG");
    r = run_solve({model, "--json", "--home", inst.string()}, dir.path());
    EXPECT_EQ(r.child.exit_status, 0) << r.child.out << r.child.err;
    EXPECT_EQ(r.json.value("status", ""), "optimal");
    EXPECT_EQ(vx::test::read_bytes(inst / "C" / "VXSVC.IMG"), image) << "the service drive keeps its figures";
    // Installing again into the same folder with less capacity makes the same model too large once
    // more. The 50 appears as 50000 cells in the message, so the limit is read from this
    // installation and not kept from the run before.
    ASSERT_TRUE(vx::test::install(inst, {"--capacity", "50"}));
    r = run_solve({model, "--json", "--home", inst.string()}, dir.path());
    EXPECT_EQ(r.child.exit_status, 30) << r.child.out << r.child.err;
    EXPECT_NE(r.json.value("message", "").find("80400 cells where the installation holds 50000"), std::string::npos)
        << r.json.dump();
}

// The first model asks for x >= 5 and x <= 3 in two rows. The second maximizes x under x - y <= 1,
// where y costs nothing and has no upper bound, so x can follow it without end.
TEST(SolveOutcomes, InfeasibleAndUnboundedModelsGiveTheirStatus) {
    TempDir dir("outcome");
    const std::string infeasible = write_model(
        dir, "inf.mps", "NAME inf\nROWS\n N obj\n G lo\n L hi\nCOLUMNS\n x obj 1 lo 1\n x hi 1\nRHS\n lo 5 hi 3\nENDATA\n");
    const std::string unbounded = write_model(
        dir, "unb.mps", "NAME unb\nOBJSENSE MAX\nROWS\n N obj\n L c\nCOLUMNS\n x obj 1 c 1\n y c -1\nRHS\n c 1\nENDATA\n");
    auto r = run_solve({infeasible, "--json"}, dir.path());
    EXPECT_EQ(r.child.exit_status, 10) << r.child.out << r.child.err;
    EXPECT_EQ(r.json.value("status", ""), "infeasible");
    r = run_solve({unbounded, "--json"}, dir.path());
    EXPECT_EQ(r.child.exit_status, 20) << r.child.out << r.child.err;
    EXPECT_EQ(r.json.value("status", ""), "unbounded");
    EXPECT_NE(r.json.value("message", "").find("problem UNBOUNDED"), std::string::npos) << r.json.dump();
}

// In the first model X17 lowers both the cost and the row c, so nothing stops it. In the second, x
// - s = 1 and the cost is -x, so x grows as far as the slack s does and it is the slack that
// enters without limit.
TEST(SolveOutcomes, TheUnboundedAbortNamesTheColumnByTheModelsName) {
    // The column that enters without limit is named as the model names it,
    // by both methods: a model column (the system's key "#2" is X17), and a
    // row's slack (the row demand1 is ".demand1" in the system, its slack
    // "s..demand1").
    struct Case {
        const char* meaning;
        const char* model;
        const char* named;
    } cases[] = {
        {"a model column", "NAME u\nROWS\n N obj\n L c\nCOLUMNS\n a obj 1 c 1\n X17 obj -1 c -1\nRHS\n c 4\nENDATA\n",
         "<X17>"},
        {"the slack of a renamed row",
         "NAME u\nROWS\n N obj\n G demand1\nCOLUMNS\n x obj -1 demand1 1\nRHS\n demand1 1\nENDATA\n",
         "<s.demand1>"},
    };
    for (const Case& c : cases) {
        TempDir dir("unbounded");
        const std::string file = write_model(dir, "u.mps", c.model);
        // Each method is run on the same file, as each has to translate the system's key back into
        // the model's name.
        for (const bool dual : {false, true}) {
            std::vector<std::string> args = {file, "--json"};
            if (dual) args.push_back("--dual");
            const auto r = run_solve(args, dir.path());
            EXPECT_EQ(r.child.exit_status, 20) << c.meaning << r.child.out << r.child.err;
            EXPECT_NE(r.json.value("message", "").find(c.named), std::string::npos)
                << c.meaning << (dual ? " (dual): " : " (primal): ") << r.json.dump();
        }
    }
}

// The refused model stands between two good ones, so the test shows that the run goes on after a
// failure and that a later success does not turn the exit status back to 0.
TEST(SolveOutcomes, SeveralModelsEachGetTheirOutcomeLineAndTheFirstFailureDecides) {
    TempDir dir("several");
    const std::string good = write_model(dir, "good.mps", KNOWN[0].model);
    // A NAME line and nothing else: there is no section to read, so the import refuses it.
    const std::string bad = write_model(dir, "bad.mps", "NAME x\n");
    const auto r = run_solve({good, bad, good}, dir.path());
    EXPECT_EQ(r.child.exit_status, 2);
    // The search starts again one character after each match, so each outcome line is counted once
    // and the loop ends when none is left. 11 is the optimum of KNOWN[0].
    size_t optimal = 0, at = 0;
    while ((at = r.child.out.find(good + ": OPTIMAL  objective 11", at)) != std::string::npos) ++optimal, ++at;
    EXPECT_EQ(optimal, 2u) << r.child.out;
    EXPECT_NE(r.child.out.find(bad + ": REFUSED"), std::string::npos) << r.child.out;
}

TEST(SolveOutcomes, TheTimeLimitAbortsTheRun) {
    TempDir dir("limit");
    const std::string model = write_model(dir, "m.mps", KNOWN[0].model);
    // A millisecond is far less than starting and running the programs takes, so the limit is
    // passed on a model that would otherwise solve. The status is that of an abort, 30.
    const auto r = run_solve({model, "--time-limit", "0.001"}, dir.path());
    EXPECT_EQ(r.child.exit_status, 30) << r.child.out << r.child.err;
    EXPECT_NE(r.child.out.find("time limit"), std::string::npos) << r.child.out;
}

// With --home the installation is not removed at the end, so the files of the run can be read. The
// model is the one with a free column because its two halves show how the list ties the system's
// keys to the model's names.
TEST(SolveFiles, HomeKeepsTheRunsFilesAndTheRawListNamesTheModelsColumns) {
    TempDir dir("home");
    const std::string model = write_model(dir, "m.mps", KNOWN[2].model);  // the free column
    const auto r = run_solve({model, "--home", (dir / "inst").string()}, dir.path());
    ASSERT_EQ(r.child.exit_status, 0) << r.child.out << r.child.err;
    const std::string sc3 = vx::test::read_file(dir / "inst" / "C" / "VX.SC3");
    EXPECT_NE(sc3.find("*** R A W   S O L U T I O N (LIST) ***"), std::string::npos) << sc3;
    EXPECT_NE(sc3.find("...V A R I A B L E S...(COLUMNS)"), std::string::npos) << sc3;
    // The free column x is held as the difference of two columns that are not negative, x:+ and
    // x:-. Here x is -5, so the negative half carries 5.
    EXPECT_NE(sc3.find("#1    x:+"), std::string::npos) << sc3;
    EXPECT_NE(sc3.find("#2    x:-"), std::string::npos) << sc3;
    // The report ends as a DOS text file does, with the end-of-file character 0x1A, here followed
    // by a carriage return and a line feed.
    EXPECT_EQ(sc3.substr(sc3.size() - 3), "\x1A\r\n");
    EXPECT_TRUE(vx::test::exists(dir / "inst" / "C" / "VX.END"));
    EXPECT_TRUE(vx::test::exists(dir / "inst" / "C" / "VXDATA" / "P9999-01.ML"));
}

// In a planner's installation a run keeps to its own plan (P9999): the
// planner's plans and their master plan files stay as they were.
TEST(SolveFiles, HomeInAPlannersInstallationLeavesItsPlansAlone) {
    TempDir dir("planner");
    const auto inst = dir / "inst";
    ASSERT_TRUE(vx::test::install(inst));
    // Planted by hand, since a master plan is what a run writes for its own plan. If the run used
    // plan 1, this text would be replaced.
    vx::test::write_file(inst / "C" / "VXDATA" / "P0001-01.ML", "the planner's master plan");
    const std::string plan1 = vx::test::read_file(inst / "C" / "VXDATA" / "P0001.DBS");
    const std::string model = write_model(dir, "m.mps", KNOWN[0].model);
    auto r = run_solve({model, "--home", inst.string()}, dir.path());
    ASSERT_EQ(r.child.exit_status, 0) << r.child.out << r.child.err;
    EXPECT_EQ(vx::test::read_file(inst / "C" / "VXDATA" / "P0001-01.ML"), "the planner's master plan");
    EXPECT_EQ(vx::test::read_file(inst / "C" / "VXDATA" / "P0001.DBS"), plan1);
    // A plan 9999 of the planner's own is never taken over.
    vx::test::write_file(inst / "C" / "VXDATA" / "P9999.DBS", "NAME mine\n");
    // The same command succeeded above. What has changed is that plan 9999 now holds a text no run
    // has written, and vx refuses it as an input error, status 2, and does not overwrite it.
    r = run_solve({model, "--home", inst.string()}, dir.path());
    EXPECT_EQ(r.child.exit_status, 2);
    EXPECT_NE(r.child.err.find("holds a plan 9999 of its own"), std::string::npos) << r.child.err;
}

// Stopping after the generator is a success, status 0, though there is no optimum. --home is
// needed to look at the results, as a run's own folder is removed when it ends.
TEST(SolveFiles, StopAfterGenKeepsTheTableauAndTheReport) {
    TempDir dir("gen");
    const std::string model = write_model(dir, "m.mps", KNOWN[0].model);
    const auto r = run_solve({model, "--stop-after", "gen", "--home", (dir / "inst").string()}, dir.path());
    EXPECT_EQ(r.child.exit_status, 0) << r.child.out << r.child.err;
    EXPECT_NE(r.child.out.find("GENERATED"), std::string::npos) << r.child.out;
    EXPECT_TRUE(vx::test::exists(dir / "inst" / "C" / "VX.MAT"));
    EXPECT_NE(vx::test::read_file(dir / "inst" / "C" / "VX.SC4").find("M A T R I X"), std::string::npos);
    // This is the file the optimizer reports in, so its absence shows that the chain really
    // stopped before VX-OPT.
    EXPECT_FALSE(vx::test::exists(dir / "inst" / "C" / "VX.SC3"));
}

// Help and version are answers and go to standard output with status 0; a wrong command line is
// explained on standard error with status 2. No m.mps is written for these cases, so the complaint
// about an option has to come before the model is opened.
TEST(VxCommand, FollowsTheCommandLineConventions) {
    struct Case {
        std::vector<std::string> args;
        int status;
        bool usage_on_stdout;  // else on standard error
        const char* text;
    } cases[] = {
        {{"--help"}, 0, true, "vx solve MODEL"},
        {{"solve", "--help"}, 0, true, "--stop-after gen"},
        {{"import", "--help"}, 0, true, "vx import MODEL --home DIR"},
        {{"export", "--help"}, 0, true, "vx export --home DIR FILE"},
        {{"--version"}, 0, true, "VORTALINE"},
        {{}, 2, false, "usage: vx"},
        {{"nosuch"}, 2, false, "usage: vx"},
        {{"solve"}, 2, false, "no model given"},
        {{"solve", "m.mps", "--bogus"}, 2, false, "unknown option --bogus"},
        {{"solve", "m.mps", "--trace", "9"}, 2, false, "--trace takes 0 to 7"},
        {{"solve", "m.mps", "--stop-after", "opt"}, 2, false, "--stop-after takes gen"},
        {{"solve", "m.mps", "--time-limit", "-1"}, 2, false, "--time-limit takes seconds"},
        {{"solve", "m.mps", "--start", "basis"}, 2, false, "--start takes slack or artificial"},
        {{"solve", "m.mps", "--chain", "fork"}, 2, false, "--chain takes process or exec"},
        {{"import", "m.mps"}, 2, false, "--home DIR"},
    };
    for (const Case& c : cases) {
        vx::test::Child child;
        // vx is started directly and not through run_solve, as most of these command lines are not
        // a plain solve of a model.
        child.program = vx::test::bin_path("vx");
        child.args = c.args;
        const auto r = vx::test::run_child(child);
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line + "\n" + r.out + r.err);
        EXPECT_EQ(r.exit_status, c.status);
        EXPECT_NE((c.usage_on_stdout ? r.out : r.err).find(c.text), std::string::npos);
        // Standard error has to be empty only where the text was asked for. For the wrong command
        // lines nothing is said about standard output.
        if (c.usage_on_stdout) {
            EXPECT_TRUE(r.err.empty());
        }
    }
}

}  // namespace

namespace {

// vx export writes the plan as the generator left it; solved again, it gives
// the model's optimum (the import's shifts come back as the objective's
// constant, the halves of a free column stay two columns).
TEST(VxExport, TheExportedPlanSolvesToTheSameOptimum) {
    // A shifted column, a free column, a negative upper bound alone, and a maximum with a renamed
    // row. In the first, x >= -5 is held as x' = x + 5, the row becomes x' + y >= 2, and the
    // optimum 2 with the constant -5 gives the model's -3.
    for (int k : {1, 2, 5, 8}) {
        TempDir dir("export");
        const std::string model = write_model(dir, "m.mps", KNOWN[k].model);
        const std::string home = (dir / "inst").string();
        auto r = run_solve({model, "--home", home}, dir.path());
        ASSERT_EQ(r.child.exit_status, 0) << KNOWN[k].meaning << r.child.out << r.child.err;
        vx::test::Child child;
        child.program = vx::test::bin_path("vx");
        child.args = {"export", "--home", home, (dir / "plan.mps").string()};
        const auto e = vx::test::run_child(child);
        ASSERT_EQ(e.exit_status, 0) << e.err;
        // The exported file is solved in a new installation, so nothing but the file itself can
        // carry the result over. Only the objective is compared, because the columns of the plan
        // need not be those of the model.
        r = run_solve({(dir / "plan.mps").string(), "--json"}, dir.path());
        ASSERT_EQ(r.child.exit_status, 0) << KNOWN[k].meaning << vx::test::read_file(dir / "plan.mps") << r.child.out;
        EXPECT_NEAR(r.json["objective"].get<double>(), KNOWN[k].objective, TOLERANCE) << KNOWN[k].meaning;
    }
    // An empty folder holds no plan to export. That is a failure of the command, status 1, and not
    // the status 2 of a wrong command line.
    vx::test::Child child;
    child.program = vx::test::bin_path("vx");
    TempDir empty("export");
    child.args = {"export", "--home", empty.path().string(), (empty / "plan.mps").string()};
    const auto e = vx::test::run_child(child);
    EXPECT_EQ(e.exit_status, 1);
    EXPECT_NE(e.err.find("cannot be read"), std::string::npos) << e.err;
}

// vx import leaves the run record and VX.DTA; VX-GEN started on that record
// (as the session program would start it) generates the plan.
TEST(VxImport, LeavesTheRecordAndTheDataForTheGenerator) {
    TempDir dir("import");
    const std::string model = write_model(dir, "m.mps", KNOWN[2].model);
    vx::test::Child child;
    child.program = vx::test::bin_path("vx");
    child.args = {"import", model, "--home", (dir / "inst").string()};
    auto r = vx::test::run_child(child);
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("3 columns"), std::string::npos) << r.out;  // x split in two, and y
    const std::string dta = vx::test::read_file(dir / "inst" / "C" / "VX.DTA");
    // The row c1 has to reach the generator with its right-hand side of -4 unchanged, and the
    // record has to end with a carriage return and a line feed.
    EXPECT_NE(dta.find("1,6,0,5,\"c1\",2,0,-4\r\n"), std::string::npos) << dta;
    // The generator is started on this file below, so the test stops here if the import did not
    // write it.
    ASSERT_TRUE(vx::test::exists(dir / "inst" / "C" / "VX.HND"));
    vx::test::Child gen;
    gen.program = vx::test::bin_path("VX-GEN");
    gen.cwd = dir / "inst";
    // The generator finds its drive C and the run record through these two variables. No session
    // program stands between them here, so the test sets both.
    gen.env = {{"VX_DRIVE_C", (dir / "inst" / "C").string()}, {"VX_HANDOFF", (dir / "inst" / "C" / "VX.HND").string()}};
    // Both outputs go into r.out, so the messages below show errors as well without printing
    // r.err.
    gen.output = vx::test::Output::merged;
    r = vx::test::run_child(gen);
    EXPECT_EQ(r.exit_status, 0) << r.out;
    // Written by the generator, so it shows that the record and the data were not just accepted
    // but turned into a plan.
    EXPECT_TRUE(vx::test::exists(dir / "inst" / "C" / "VXDATA" / "P9999-01.ML")) << r.out;
}

// vx import refuses what vx solve refuses, with the same exit statuses: a
// model too large for the system 30, an infeasibility the import finds 10,
// a model that cannot be read 2; nothing is written for the generator.
TEST(VxImport, RefusesAsVxSolveDoes) {
    // The texts repeat models that vx solve is tested with above, so the two commands are held to
    // the same statuses. Here the reason is looked for on standard error, as no JSON report is
    // asked for.
    struct Case {
        const char* meaning;
        std::string text;
        int status;
        const char* message;
    } cases[] = {
        {"600 rows x <= 10 + i", rows_of_one_column(600), 30, "1802 names where the system holds 800"},
        {"2x = 0 with x >= 1", "NAME eq2x\nROWS\n N cost\n E r\nCOLUMNS\n x cost 1 r 2\nBOUNDS\n LO b x 1\nENDATA\n", 10,
         "row r leaves column x no value"},
        {"an unknown row", "NAME x\nROWS\n N obj\nCOLUMNS\n x nosuch 1\nENDATA\n", 2, "unknown row nosuch"},
    };
    for (const Case& c : cases) {
        TempDir dir("import");
        vx::test::Child child;
        child.program = vx::test::bin_path("vx");
        child.args = {"import", write_model(dir, "m.mps", c.text), "--home", (dir / "inst").string()};
        const auto r = vx::test::run_child(child);
        EXPECT_EQ(r.exit_status, c.status) << c.meaning << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.meaning << "\n" << r.err;
        // Checked although --home names the folder: a data file left after a refusal could be
        // taken by the generator as a model to run.
        EXPECT_FALSE(vx::test::exists(dir / "inst" / "C" / "VX.DTA")) << c.meaning;
    }
}

}  // namespace

namespace {

// Dense models of 210 rows. With 155 columns the starting tableau (32,705
// coefficients, the right-hand sides, the slack and the artificial columns)
// is beyond the matrix store's 32,767 entries: refused before the run. With
// 150 columns it starts within them (32,490), and the fill-in of the pivots
// passes them: the run ends in the clear abort. Both are exit status 30.
TEST(SolveOutcomes, ATableauBeyondTheStoreIsRefusedOrEndsInTheMatrixOverflowAbort) {
    // The import counts a slack and an artificial column for every row, as
    // the suite's own start makes them; the slack start needs a column less a
    // row, so the tableau of 150 columns outgrows the store only with the
    // artificial start.
    struct Case {
        // Each column has 211 coefficients, 210 rows and the objective, and 840 further entries
        // come with the rows. 155 columns give 32705 + 840 = 33545, over the limit at once; 150
        // give 31650 + 840 = 32490, which leaves 277 entries for the pivots to fill.
        int columns;
        const char* start;
        const char* message;
    } cases[] = {
        {155, "slack", "33545 entries where the matrix store holds 32767"},
        {150, "artificial", "PROBLEM too LARGE! space for MATRIX overflowed"},
    };
    for (const Case& c : cases) {
        TempDir dir("dense");
        const auto r = run_solve({write_model(dir, "dense.mps", dense_rows(c.columns)), "--json", "--start", c.start},
                                 dir.path());
        EXPECT_EQ(r.child.exit_status, 30) << c.columns << r.child.out << r.child.err;
        EXPECT_EQ(r.json.value("status", ""), "aborted") << c.columns;
        EXPECT_NE(r.json.value("message", "").find(c.message), std::string::npos) << r.json.dump();
    }
}

}  // namespace

namespace {

// A full disk while VX-PS4 writes the list: the optimizer's report stays as it
// was, the run ends without its outcome (exit status 30), the error is shown.
TEST(SolveFiles, AFullDiskInTheRawListLeavesTheOptimizersReport) {
    // The fault is set through the environment, which run_solve offers no argument for here, so
    // the child is built by hand and has to be given TMPDIR as well.
    TempDir dir("full");
    const std::string model = write_model(dir, "m.mps", KNOWN[0].model);
    vx::test::Child c;
    c.program = vx::test::bin_path("vx");
    c.args = {"solve", model, "--home", (dir / "inst").string()};
    // The setting names VX-PS4 and its writes, so the generator and the optimizer run undisturbed.
    // The 61 is the run-time error the message has to show.
    c.env = {{"TMPDIR", dir.path().string()}, {"VX_FAULT", "VX-PS4/write:1+:61"}};
    const auto r = vx::test::run_child(c);
    EXPECT_EQ(r.exit_status, 30) << r.out << r.err;
    EXPECT_NE(r.err.find("VX-PS4: run-time error 61"), std::string::npos) << r.err;
    const std::string sc3 = vx::test::read_file(dir / "inst" / "C" / "VX.SC3");
    EXPECT_NE(sc3.find("*** R A W   S O L U T I O N (LIST) ***"), std::string::npos) << sc3;
    // The heading above is there but the list of columns is not, so no half-written list has
    // reached the report.
    EXPECT_EQ(sc3.find("V A R I A B L E S"), std::string::npos) << sc3;
    // The end mark is in place as after a complete run. It therefore does not tell whether the
    // list was written; the missing heading of the variables does.
    EXPECT_EQ(sc3.substr(sc3.size() - 3), "\x1A\r\n");
    EXPECT_FALSE(vx::test::exists(dir / "inst" / "C" / "VX.SCL"));
}

}  // namespace
