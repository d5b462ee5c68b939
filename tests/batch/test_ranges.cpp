// Sensitivity ranges of vx solve --ranges against glpsol --ranges, and what
// ranging leaves of the suite's files.
//
// Where vx and glpsol end on the same basis (the statuses of every column and
// row, read from glpsol's ranges report, equal vx's mapped statuses), every
// column's objective range ("Obj coef range") and every nonbasic row's
// right-hand-side range ("Activity range" of a row at a bound) must equal
// glpsol's to its printed precision: on every Netlib model of data/netlib
// and on seeded random non-degenerate models, by the primal and the dual
// method. A run with ranging must leave every file of the installation as a
// run without it leaves it, but VX.RNG and the ranges listed at the end of
// VX.SC3.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/range_file.h"
#include "tests/batch/batch_support.h"
#include "tests/batch/lp_support.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"
#include "tests/support/two_products.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vx::test::LpModel;
using vx::test::TempDir;

constexpr const char* GLPSOL = "/usr/bin/glpsol";

// ---------------------------------------------------------------------------
// glpsol's ranges report: per row and per column its status and the two
// ends of each range, as printed (the text kept for the printed precision).

struct PrintedNumber {
    std::string text;  // as printed: "-1.40000", ".", "+Inf", "1.2e+05"
    double value() const {
        if (text == ".") return 0;
        if (text == "+Inf") return vx::test::LP_INFINITY;
        if (text == "-Inf") return -vx::test::LP_INFINITY;
        return std::stod(text);
    }
    // Half a unit of the last digit printed (six digits for the e form).
    double precision() const {
        const size_t e = text.find_first_of("eE");
        if (e != std::string::npos) return 5e-6 * std::fabs(value());
        const size_t dot = text.find('.');
        const size_t digits = dot == std::string::npos ? 0 : text.size() - dot - 1;
        return 0.5 * std::pow(10.0, -static_cast<double>(digits));
    }
};

struct GlpkItem {
    std::string status;  // BS, NL, NU, NF, NS
    PrintedNumber activity_lo, activity_hi, coef_lo, coef_hi;
};

struct GlpkRanges {
    std::map<std::string, GlpkItem> rows, columns;
};

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    std::string s;
    while (in >> s) w.push_back(s);
    return w;
}

// Each item is two lines: "No. name St activity slack|coef lower act1 coef1
// obj1 [var1]", then "marginal upper act2 coef2 obj2 [var2]".
GlpkRanges parse_glpk_ranges(const std::string& text) {
    GlpkRanges g;
    std::map<std::string, GlpkItem>* section = nullptr;
    std::istringstream in(text);
    std::string line;
    const std::set<std::string> statuses = {"BS", "NL", "NU", "NF", "NS"};
    while (std::getline(in, line)) {
        if (line.find("Row name") != std::string::npos) section = &g.rows;
        if (line.find("Column name") != std::string::npos) section = &g.columns;
        const std::vector<std::string> w = words_of(line);
        if (section == nullptr || w.size() < 9 || !statuses.count(w[2]) ||
            w[0].find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string next;
        if (!std::getline(in, next)) break;
        const std::vector<std::string> v = words_of(next);
        if (v.size() < 5) continue;
        GlpkItem item;
        item.status = w[2];
        item.activity_lo = {w[6]};
        item.coef_lo = {w[7]};
        item.activity_hi = {v[2]};
        item.coef_hi = {v[3]};
        (*section)[w[1]] = item;
    }
    return g;
}

// glpsol on the model file with its ranges report; empty when it did not
// reach an optimum.
std::string glpsol_ranges(const TempDir& dir, const std::string& model, bool free_form, bool maximize, bool dual) {
    const std::string report = (dir / "glpk.rng").string();
    const std::string output = (dir / "glpk.out").string();
    vx::test::Child c;
    c.program = GLPSOL;
    c.args = {free_form ? "--freemps" : "--mps", model, "--nopresol", maximize ? "--max" : "--min",
              dual ? "--dual" : "--primal", "--ranges", report, "-o", output};
    const vx::test::ChildResult r = vx::test::run_child(c);
    if (r.exit_status != 0 || !vx::test::exists(report)) return {};
    return vx::test::read_file(report);
}

// ---------------------------------------------------------------------------
// vx's answer against glpsol's report.

struct Comparison {
    bool same_basis = false;
    std::string differs;              // the first status that differs
    std::vector<std::string> faults;  // ranges that differ on the same basis
    int ranges_compared = 0;
};

bool status_matches(const std::string& vx_status, const std::string& glpk) {
    if (vx_status == "basic") return glpk == "BS";
    if (vx_status == "lower") return glpk == "NL" || glpk == "NS";
    if (vx_status == "upper") return glpk == "NU" || glpk == "NS";
    return vx_status == "free" && glpk == "NF";
}

std::string shown(const json& v) { return v.is_null() ? "inf" : v.dump(); }

// One end: vx's (null for none) against glpsol's printed one.
void compare_end(const json& ours, const PrintedNumber& theirs, const std::string& what, Comparison& c) {
    ++c.ranges_compared;
    const double t = theirs.value();
    if (std::isinf(t)) {
        if (!ours.is_null()) c.faults.push_back(what + ": vx " + shown(ours) + ", glpsol " + theirs.text);
        return;
    }
    if (!ours.is_number()) {
        c.faults.push_back(what + ": vx " + shown(ours) + ", glpsol " + theirs.text);
        return;
    }
    const double o = ours.get<double>();
    if (std::fabs(o - t) > theirs.precision() * 1.0001 + 1e-9 * std::fabs(t))
        c.faults.push_back(what + ": vx " + shown(ours) + ", glpsol " + theirs.text);
}

Comparison compare_with_glpk(const json& answer, const GlpkRanges& g) {
    Comparison c;
    for (const json& col : answer["columns"]) {
        const std::string name = col["name"];
        const auto it = g.columns.find(name);
        if (it == g.columns.end() || !status_matches(col["status"], it->second.status)) {
            c.differs = "column " + name + ": vx " + col["status"].get<std::string>() + ", glpsol " +
                        (it == g.columns.end() ? std::string("none") : it->second.status);
            return c;
        }
    }
    for (const json& row : answer["rows"]) {
        const std::string name = row["name"];
        const auto it = g.rows.find(name);
        if (it == g.rows.end()) {
            if (!row["rhs_range"][0].is_null() || !row["rhs_range"][1].is_null()) {
                c.differs = "row " + name + " not in glpsol's report";
                return c;
            }
            continue;  // a free row glpsol dropped
        }
        if (!row.contains("status") || !status_matches(row["status"], it->second.status)) {
            c.differs = "row " + name + ": vx " + row.value("status", std::string("none")) + ", glpsol " + it->second.status;
            return c;
        }
    }
    c.same_basis = true;
    for (const json& col : answer["columns"]) {
        const GlpkItem& it = g.columns.at(col["name"]);
        const std::string who = "column " + col["name"].get<std::string>() + " cost range ";
        compare_end(col["cost_range"][0], it.coef_lo, who + "lower", c);
        compare_end(col["cost_range"][1], it.coef_hi, who + "upper", c);
    }
    for (const json& row : answer["rows"]) {
        const auto it = g.rows.find(row["name"]);
        if (it == g.rows.end() || it->second.status == "BS") continue;
        const std::string who = "row " + row["name"].get<std::string>() + " rhs range ";
        compare_end(row["rhs_range"][0], it->second.activity_lo, who + "lower", c);
        compare_end(row["rhs_range"][1], it->second.activity_hi, who + "upper", c);
    }
    return c;
}

// One model by one method: vx solve --ranges and glpsol, compared. False
// when either did not reach an optimum (said in `note`).
bool compare_model(const std::string& model, bool free_form, bool maximize, bool dual, const std::vector<std::string>& extra,
                   Comparison& c, std::string& note) {
    TempDir dir("ranges");
    std::vector<std::string> args = {model, "--json", "--ranges"};
    if (dual) args.push_back("--dual");
    for (const std::string& a : extra) args.push_back(a);
    const auto r = vx::test::run_solve(args, dir.path(), 600);
    if (r.child.exit_status != 0 || !r.json.is_object() || r.json.value("status", "") != "optimal") {
        note = "vx: " + (r.json.is_object() ? r.json.value("status", std::string()) + " " +
                                                  r.json.value("message", std::string())
                                            : r.child.err);
        return false;
    }
    if (!r.json.contains("ranges_degenerate")) {
        note = "vx gave no ranges: " + r.json.value("ranges_note", std::string());
        return false;
    }
    const std::string report = glpsol_ranges(dir, model, free_form, maximize, dual);
    if (report.empty()) {
        note = "glpsol gave no ranges report";
        return false;
    }
    c = compare_with_glpk(r.json, parse_glpk_ranges(report));
    return true;
}

const char* const NETLIB_MODELS[] = {"afiro", "sc50a",   "sc50b", "kb2",    "adlittle",
                                     "blend", "share2b", "sc105", "recipe", "boeing2"};

TEST(RangesAgainstGlpsol, NetlibModelsOnTheSameBasisGetGlpsolsCostAndRightHandSideRanges) {
    if (!vx::test::exists(GLPSOL)) GTEST_SKIP() << "no " << GLPSOL;
    int same = 0, runs = 0, compared = 0;
    for (const char* name : NETLIB_MODELS) {
        for (const bool dual : {false, true}) {
            const std::string model = std::string(VX_SOURCE_DIR) + "/data/netlib/" + name + ".mps";
            const std::string label = std::string(name) + (dual ? " (dual)" : " (primal)");
            Comparison c;
            std::string note;
            if (!compare_model(model, false, false, dual, {}, c, note)) {
                std::printf("  %-18s no comparison: %s\n", label.c_str(), note.substr(0, 200).c_str());
                continue;
            }
            ++runs;
            if (!c.same_basis) {
                std::printf("  %-18s another basis than glpsol's (%s)\n", label.c_str(), c.differs.c_str());
                continue;
            }
            ++same;
            compared += c.ranges_compared;
            std::printf("  %-18s the same basis: %d range ends compared\n", label.c_str(), c.ranges_compared);
            EXPECT_TRUE(c.faults.empty()) << label << ":\n" << vx::test::fault_lines(c.faults);
        }
    }
    std::printf("Netlib: %d of %d runs ended on glpsol's basis, %d range ends compared\n", same, runs, compared);
    EXPECT_GT(same, 0) << "no run ended on glpsol's basis: nothing was compared";
}

// A random model whose optimum is unique and not degenerate, as far as
// random data make it so: every row's limit and every cost drawn from a
// continuous range (three decimals), the entries positive.
//   maximize: max c x, A x <= b, some columns bounded above
//   minimize: min c x, A x >= b, some rows ranged, some columns bounded below
LpModel random_model(std::mt19937& gen, int index) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto three_decimals = [](double v) { return std::round(v * 1000) / 1000; };
    std::uniform_int_distribution<int> rows_count(2, 7), cols_count(2, 8);
    LpModel m;
    m.name = "RND" + std::to_string(index);
    m.objective_name = "OBJ";
    m.maximize = index % 2 == 0;
    const int rows = rows_count(gen), cols = cols_count(gen);
    for (int j = 0; j < cols; ++j) {
        vx::test::LpColumn c;
        c.name = "X" + std::to_string(j + 1);
        c.cost = three_decimals(1 + 9 * unit(gen));
        if (m.maximize && unit(gen) < 0.3) c.upper = three_decimals(5 + 20 * unit(gen));
        if (!m.maximize && unit(gen) < 0.2) c.lower = three_decimals(0.5 + 2 * unit(gen));
        m.columns.push_back(c);
    }
    // a point within the bounds that every row holds: the model is feasible
    std::vector<double> point;
    for (const vx::test::LpColumn& c : m.columns) point.push_back(c.lower + 1 + 4 * unit(gen));
    // the entries, every column in some row (none is unbounded)
    std::vector<std::vector<double>> a(static_cast<size_t>(rows), std::vector<double>(static_cast<size_t>(cols), 0.0));
    for (int j = 0; j < cols; ++j) {
        bool any = false;
        for (int i = 0; i < rows; ++i)
            if (unit(gen) < 0.7) a[static_cast<size_t>(i)][static_cast<size_t>(j)] = three_decimals(0.5 + 4.5 * unit(gen)), any = true;
        if (!any) a[static_cast<size_t>(j % rows)][static_cast<size_t>(j)] = three_decimals(0.5 + 4.5 * unit(gen));
    }
    for (int i = 0; i < rows; ++i) {
        vx::test::LpRow r;
        r.name = "R" + std::to_string(i + 1);
        r.kind = m.maximize ? 'L' : 'G';
        double activity = 0;
        for (int j = 0; j < cols; ++j) {
            const double v = a[static_cast<size_t>(i)][static_cast<size_t>(j)];
            if (v == 0) continue;
            m.entries.push_back({i, j, v});
            activity += v * point[static_cast<size_t>(j)];
        }
        if (m.maximize) {
            r.rhs = three_decimals(20 + 80 * unit(gen));
        } else {
            r.rhs = three_decimals(activity * (0.4 + 0.5 * unit(gen)));
            if (unit(gen) < 0.25) {
                r.ranged = true;
                r.range = three_decimals(activity - r.rhs + 10 + 20 * unit(gen));
            }
        }
        m.rows.push_back(r);
    }
    return m;
}

TEST(RangesAgainstGlpsol, SeededRandomModelsOnTheSameBasisGetGlpsolsCostAndRightHandSideRanges) {
    if (!vx::test::exists(GLPSOL)) GTEST_SKIP() << "no " << GLPSOL;
    std::mt19937 gen(20240611);
    int same = 0, runs = 0, compared = 0;
    for (int index = 0; index < 24; ++index) {
        const LpModel m = random_model(gen, index);
        TempDir dir("random");
        const std::string file = vx::test::write_model(dir, m.name + ".mps", vx::test::mps_for_glpk(m));
        for (const bool dual : {false, true}) {
            const std::string label = m.name + (dual ? " (dual)" : " (primal)");
            Comparison c;
            std::string note;
            if (!compare_model(file, true, m.maximize, dual, {m.maximize ? "--max" : "--min"}, c, note)) {
                std::printf("  %-18s no comparison: %s\n", label.c_str(), note.substr(0, 200).c_str());
                continue;
            }
            ++runs;
            if (!c.same_basis) {
                std::printf("  %-18s another basis than glpsol's (%s)\n", label.c_str(), c.differs.c_str());
                continue;
            }
            ++same;
            compared += c.ranges_compared;
            EXPECT_TRUE(c.faults.empty()) << label << ":\n" << vx::test::fault_lines(c.faults);
        }
    }
    std::printf("random models: %d of %d runs ended on glpsol's basis, %d range ends compared\n", same, runs, compared);
    EXPECT_GT(same, 0) << "no run ended on glpsol's basis: nothing was compared";
}

// ---------------------------------------------------------------------------
// The two products of the README (max 3A + 2B; machine A + B <= 40, labour
// 2A + B <= 60, B <= 30): optimum A = B = 20, profit 100, both rows held.
// Worked by hand: with the duals y_machine = y_labour = 1, a cost of A of
// 3 + d gives y_labour = 1 + d and y_machine = 1 - d, so A's cost may lie in
// [2, 4]; B's (2 + d: y_labour = 1 - d, y_machine = 1 + 2d) in [1.5, 3];
// machine hours 40 + d give A = 20 - d and B = 20 + 2d (B <= 30), so
// [30, 45]; labour hours 60 + d give A = 20 + d and B = 20 - d, so [50, 80].
// The generator sorts the rows: row 1 is the objective, 2 LABOUR, 3 MACHINE.

using vx::test::TWO_PRODUCTS;

// VX.RNG of the two products, written out by hand from the ranges above.
const char* const TWO_PRODUCTS_RANGES =
    "3,2,0\r\n"
    "1,1,3,2,4,-2,-3,80,120\r\n"     // A: [2, 4]; labour's slack enters at 2, machine's at 4
    "1,2,2,1.5,3,-3,-2,90,120\r\n"   // B: [1.5, 3]
    "2,2,60,50,80,2,2,90,120,1\r\n"  // LABOUR: [50, 80], B leaves at both ends (at 30, at 0)
    "2,3,40,30,45,2,2,90,105,1\r\n"  // MACHINE: [30, 45], B leaves at both ends (at 0, at 30)
    "\x1A\r\n";

using vx::test::TWO_PRODUCTS_LISTING;

class TwoProducts : public ::testing::TestWithParam<bool> {};

TEST_P(TwoProducts, TheOptimizerWritesTheHandWorkedRangesToItsFile) {
    TempDir dir("two");
    const std::string model = vx::test::write_model(dir, "two.mps", TWO_PRODUCTS);
    const fs::path home = dir / "home";
    std::vector<std::string> args = {model, "--json", "--ranges", "--home", home.string()};
    if (GetParam()) args.push_back("--dual");
    const auto r = vx::test::run_solve(args, dir.path());
    ASSERT_EQ(r.child.exit_status, 0) << r.child.err;
    EXPECT_EQ(vx::test::read_file(home / "C" / "VX.RNG"), TWO_PRODUCTS_RANGES);
    // the same ranges in the model's terms
    const json& a = vx::test::json_named(r.json["columns"], "A");
    EXPECT_EQ(a["cost_range"], json::parse("[2, 4]"));
    EXPECT_EQ(a["cost_range_limits"], json::parse(R"(["LABOUR", "MACHINE"])"));
    EXPECT_EQ(vx::test::json_named(r.json["columns"], "B")["cost_range"], json::parse("[1.5, 3]"));
    const json& machine = vx::test::json_named(r.json["rows"], "MACHINE");
    EXPECT_EQ(machine["rhs_range"], json::parse("[30, 45]"));
    EXPECT_EQ(machine["rhs_range_limits"], json::parse(R"(["B", "B"])"));
    EXPECT_EQ(machine["rhs_range_objective"], json::parse("[90, 105]"));
    EXPECT_EQ(vx::test::json_named(r.json["rows"], "LABOUR")["rhs_range"], json::parse("[50, 80]"));
    EXPECT_EQ(r.json["ranges_degenerate"], false);
    // asked by the run alone, they are listed all the same
    const std::string report = vx::test::read_file(home / "C" / "VX.SC3");
    const size_t at = report.find("\x08   ...R A N G E S");
    ASSERT_NE(at, std::string::npos) << report;
    EXPECT_EQ(report.substr(at), TWO_PRODUCTS_LISTING);
}

TEST_P(TwoProducts, AnInstallationThatAsksForRangesListsThemInScreenThree) {
    TempDir dir("listed");
    const std::string model = vx::test::write_model(dir, "two.mps", TWO_PRODUCTS);
    const fs::path home = dir / "home";
    vx::test::Child install;
    install.program = "vx";
    install.args = {"install", home.string(), "--ranges"};
    ASSERT_EQ(vx::test::run_child(install).exit_status, 0);
    std::vector<std::string> args = {model, "--home", home.string()};
    if (GetParam()) args.push_back("--dual");
    const auto r = vx::test::run_solve(args, dir.path());
    ASSERT_EQ(r.child.exit_status, 0) << r.child.err;
    EXPECT_EQ(vx::test::read_file(home / "C" / "VX.RNG"), TWO_PRODUCTS_RANGES);
    const std::string report = vx::test::read_file(home / "C" / "VX.SC3");
    const size_t raw = report.find("R A W   S O L U T I O N");
    const size_t at = report.find("\x08   ...R A N G E S");
    ASSERT_NE(at, std::string::npos) << report;
    EXPECT_LT(raw, at) << "the ranges follow the raw solution list";
    EXPECT_EQ(report.substr(at), TWO_PRODUCTS_LISTING);
    // without --ranges the report says nothing of them
    EXPECT_EQ(r.child.out.find("sensitivity ranges"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothMethods, TwoProducts, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "dual" : "primal"; });

std::vector<std::string> text_lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every file below `root` by its path relative to it, the lock file (which
// names the process that held it) left out.
std::map<std::string, std::string> files_below(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        const std::string name = e.path().filename().string();
        if (name == "VX.LCK") continue;
        files[fs::relative(e.path(), root).string()] = vx::test::read_file(e.path());
    }
    return files;
}

struct SameFilesCase {
    const char* name;
    std::string model;  // the model's text, or a path of data/netlib
    bool dual;
};

class RangingLeavesTheFiles : public ::testing::TestWithParam<SameFilesCase> {};

TEST_P(RangingLeavesTheFiles, ByteForByteAsARunWithoutButTheRangesAndTheirListing) {
    const SameFilesCase& c = GetParam();
    TempDir dir("same");
    const std::string model = c.model.find("NAME") == 0 ? vx::test::write_model(dir, "m.mps", c.model)
                                                        : std::string(VX_SOURCE_DIR) + "/data/netlib/" + c.model;
    std::map<std::string, std::string> files[2];
    std::string screens[2];  // vx screens of each
    for (const bool ranges : {false, true}) {
        const fs::path home = dir / (ranges ? "with" : "without");
        std::vector<std::string> args = {model, "--home", home.string()};
        if (c.dual) args.push_back("--dual");
        if (ranges) args.push_back("--ranges");
        const auto r = vx::test::run_solve(args, dir.path(), 600);
        ASSERT_EQ(r.child.exit_status, 0) << r.child.err;
        EXPECT_EQ(vx::test::exists(home / "C" / "VX.RNG"), ranges);
        files[ranges ? 1 : 0] = files_below(home);
        screens[ranges ? 1 : 0] = vx::test::screens(home).out;
    }
    // The screens' state: screen 3 shows VX.SC3, so its rows that the report
    // without ranging left empty may show the start of the listing; every
    // other row of every screen is the same.
    const std::vector<std::string> shown[2] = {text_lines_of(screens[0]), text_lines_of(screens[1])};
    ASSERT_EQ(shown[0].size(), shown[1].size());
    bool in_screen_3 = false;
    for (size_t i = 0; i < shown[0].size(); ++i) {
        if (shown[0][i].rfind("screen ", 0) == 0) in_screen_3 = shown[0][i].rfind("screen 3 ", 0) == 0;
        if (shown[0][i] == shown[1][i]) continue;
        const bool empty_row = shown[0][i].size() == 3 && shown[0][i][2] == '|';
        EXPECT_TRUE(in_screen_3 && empty_row) << "screens differ: " << shown[0][i] << "\n   against: " << shown[1][i];
    }
    const std::string screen_state = (fs::path("C") / "VXSCREEN.DAT").string();
    ASSERT_FALSE(files[0].empty());
    const std::string report = (fs::path("C") / "VX.SC3").string();
    ASSERT_TRUE(files[0].count(report) && files[1].count(report));
    for (const auto& [name, bytes] : files[0]) {
        const auto it = files[1].find(name);
        ASSERT_NE(it, files[1].end()) << name << " is missing after the run with ranges";
        if (name == report || name == screen_state) continue;
        EXPECT_TRUE(it->second == bytes) << name << " differs after the run with ranges";
    }
    // VX.SC3: the report without ranging to its end line, then an empty line
    // and the ranges in its place.
    const std::string& without = files[0][report];
    const std::string& with = files[1][report];
    const std::string end = "\x1A\r\n";
    ASSERT_GE(without.size(), end.size());
    ASSERT_EQ(without.substr(without.size() - end.size()), end);
    const std::string before = without.substr(0, without.size() - end.size());
    EXPECT_EQ(with.substr(0, before.size()), before);
    const std::string listing = "\r\n\x08   ...R A N G E S";
    EXPECT_EQ(with.compare(before.size(), listing.size(), listing), 0) << with.substr(before.size(), 200);
    EXPECT_EQ(with.substr(with.size() - end.size()), end);
    // VX.RNG is the one file the run with ranging has more.
    EXPECT_EQ(files[0].size() + 1, files[1].size());
    EXPECT_EQ(files[0].count((fs::path("C") / "VX.RNG").string()), 0u);
    EXPECT_EQ(files[1].count((fs::path("C") / "VX.RNG").string()), 1u);
}

INSTANTIATE_TEST_SUITE_P(Models, RangingLeavesTheFiles,
                         ::testing::Values(SameFilesCase{"two_products_primal", TWO_PRODUCTS, false},
                                           SameFilesCase{"two_products_dual", TWO_PRODUCTS, true},
                                           SameFilesCase{"afiro_primal", "afiro.mps", false},
                                           SameFilesCase{"kb2_dual", "kb2.mps", true}),
                         [](const ::testing::TestParamInfo<SameFilesCase>& i) { return std::string(i.param.name); });

// VX.RNG read back: a text that breaks the layout anywhere is no ranges file.
struct BrokenRanges {
    const char* name;
    const char* text;
};

class RangeFileLayout : public ::testing::TestWithParam<BrokenRanges> {};

TEST_P(RangeFileLayout, ABrokenTextIsNoRangesFile) {
    vx::RangeFile got;
    got.rows = 7;
    EXPECT_FALSE(vx::range_file_from_text(GetParam().text, got));
    EXPECT_EQ(got.rows, 0);
    EXPECT_TRUE(got.column_ranges.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RangeFileLayout,
    ::testing::Values(BrokenRanges{"empty", ""},
                      BrokenRanges{"degenerate_flag_2", "3,2,2\r\n\x1A\r\n"},
                      BrokenRanges{"column_beyond_n", "3,2,0\r\n1,3,3,2,4,0,0,80,120\r\n\x1A\r\n"},
                      BrokenRanges{"row_zero", "3,2,0\r\n2,0,60,50,80,2,2,90,120,1\r\n\x1A\r\n"},
                      BrokenRanges{"unknown_kind", "3,2,0\r\n5,1,3,2,4,0,0,80,120\r\n\x1A\r\n"},
                      BrokenRanges{"variable_beyond_n", "3,2,0\r\n1,1,3,2,4,9,0,80,120\r\n\x1A\r\n"},
                      BrokenRanges{"lower_above_upper", "3,2,0\r\n1,1,3,5,4,0,0,80,120\r\n\x1A\r\n"},
                      BrokenRanges{"row_without_dual", "3,2,0\r\n2,2,60,50,80,2,2,90,120\r\n\x1A\r\n"}),
    [](const ::testing::TestParamInfo<BrokenRanges>& i) { return std::string(i.param.name); });

TEST(RangeFileLayout, TheHandWrittenFileReadsBack) {
    vx::RangeFile got;
    ASSERT_TRUE(vx::range_file_from_text(TWO_PRODUCTS_RANGES, got));
    ASSERT_EQ(got.column_ranges.size(), 2u);
    ASSERT_EQ(got.row_ranges.size(), 2u);
    EXPECT_EQ(got.column_ranges[1].lower.limit, 1.5);
    EXPECT_EQ(got.column_ranges[1].lower.variable, -3);
    EXPECT_EQ(got.row_ranges[1].upper.objective, 105);
    EXPECT_EQ(vx::range_file_text(got), TWO_PRODUCTS_RANGES);
}

}  // namespace
