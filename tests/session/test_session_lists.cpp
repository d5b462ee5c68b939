// What the session and VX-PS4 show of a plan's solutions: the planner's
// names beside the keys in the raw list, the model's signs, the solution
// list each scenario keeps, two scenarios side by side, an unbounded
// scenario, and the workshop exported with its names. The real programs in a
// temporary installation, headless with scripted keys; the same in a tmux
// pane where the terminal is what is shown (skipped without tmux).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/codes.h"
#include "common/runstate.h"
#include "listing/solution_list.h"
#include "listing/solution_table.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"
#include "tests/support/raw_list_run.h"
#include "tests/support/terminal_pane.h"

namespace fs = std::filesystem;

namespace {

using vx::test::read_file;
using vx::test::write_file;

// ── The model's signs, from records written by hand ──────────────────────

// One column of a maximized or minimized run at its status, with the
// optimizer's record of its reduced cost, and the table's figure.
struct SignCase {
    const char* meaning;
    int16_t objective_type;
    int16_t status;
    const char* record;  // the reduced cost in VX.DTA
    double shown;
};

TEST(SolutionTableSigns, TheReducedCostIsTheObjectivesChangePerUnitTheColumnRises) {
    const SignCase cases[] = {
        {"maximized, at its lower bound: the loss is a fall", vx::ROW_MAXIMIZE, vx::STATUS_AT_LOWER, "5", -5},
        {"maximized, at its upper bound: rising gains", vx::ROW_MAXIMIZE, vx::STATUS_AT_UPPER, "2", 2},
        {"minimized, at its lower bound: the same sign", vx::ROW_MINIMIZE, vx::STATUS_AT_LOWER, "1.5", 1.5},
        {"minimized, at its upper bound: rising lowers the cost", vx::ROW_MINIMIZE, vx::STATUS_AT_UPPER, "3", -3},
        {"basic: 0 either way", vx::ROW_MAXIMIZE, vx::STATUS_BASIC, "0", 0},
    };
    for (const SignCase& c : cases) {
        vx::run = vx::RunState{};
        vx::run.col_count = 1;
        vx::run.row_count = 1;
        vx::run.name_top = 801;
        vx::run.basis_base = 2;
        vx::run.objective_row = 1;
        vx::run.name_table[1] = "#1";
        vx::run.name_table[800] = " obj: OBJ   ";
        vx::run.code_table[1] = c.objective_type;
        vx::run.code_table[3] = c.status;
        vx::SolutionRecords records;
        std::string reason;
        ASSERT_TRUE(vx::read_solution_records(std::string("1,1,0\r\n\x1A\r\n1,1,4,") + c.record + "\r\n\x1A\r\n",
                                              records, reason))
            << reason;
        const vx::SolutionTable table = vx::solution_table(records, nullptr, nullptr);
        ASSERT_EQ(table.columns.size(), 1u) << c.meaning;
        EXPECT_EQ(table.columns[0].price, c.shown) << c.meaning;
        EXPECT_EQ(table.differs_from_records, c.shown != std::stod(c.record)) << c.meaning;
    }
}

// A range row (an equation in the run record by now) with the slack of 1
// from its lower limit: its distance to the nearer limit needs the range of
// the plan's list file.
TEST(SolutionTableSigns, ARangeRowsSlackIsItsDistanceToTheNearerLimit) {
    const struct {
        const char* meaning;
        const char* list;   // the plan's list file
        const char* shown;  // the row's line from SL= on
        const char* before; // the lines before the columns' title
    } cases[] = {
        {"range 10: nearer the lower limit", "3,2,2\r\n\" min: OBJ   \",2,0,0\r\n\"c1\",3,4,4\r\n\"c2\",6,2,12\r\n",
         "SL= 1           D$= 0          ", ""},
        {"range 1.5: nearer the upper limit", "3,2,2\r\n\" min: OBJ   \",2,0,0\r\n\"c1\",3,4,4\r\n\"c2\",6,2,3.5\r\n",
         "SL= .5          D$= 0          ",
         "\r\n   the model's signs: RC = the objective's change per unit the column rises,\r\n"
         "   D$ = its change per unit the right-hand side rises, SL = to the nearer limit\r\n"
         "   (the optimizer's trace and VX.DTA: RC = the objective's loss off the bound)\r\n"},
        {"no list file: the slack as recorded, and said so", "", "SL= 1           D$= 0          ",
         "\r\n   a range row's SL is from its lower limit: the plan's list file is unread\r\n"},
    };
    for (const auto& c : cases) {
        vx::test::set_raw_list_run();
        const std::string data =
            "3,2,0\r\n\x1A\r\n1,1,2.5,0\r\n1,2,0,-1.5\r\n2,2,0,.5\r\n2,3,1,0\r\n\x1A\r\n";
        const std::string lines = vx::raw_solution_lines(data, "", c.list);
        EXPECT_EQ(lines.rfind(std::string(c.before) + "\r\n\x08   ...V A R I A B L E S", 0), 0u) << c.meaning << lines;
        EXPECT_NE(lines.find("    c2                      " + std::string(c.shown) + "\r\n"), std::string::npos)
            << c.meaning << lines;
    }
}

// ── The session end to end ────────────────────────────────────────────────

class SessionLists : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(vx::test::install(dir())); }
    fs::path dir() const { return tmp_.path() / "inst"; }
    fs::path home() const { return dir() / "C"; }
    fs::path data() const { return home() / "VXDATA"; }
    vx::test::ChildResult run(const std::string& keys) const {
        vx::test::Child child;
        child.program = vx::test::bin_path("VX-MENU");
        child.env = {{"VX_DRIVE_C", home().string()}, {"VX_KEYS", keys}};
        child.unset = {"VX_HANDOFF"};
        child.cwd = dir();
        child.time_limit = 60;
        return vx::test::run_child(child);
    }
    // The runs that came back from VX-PS4.
    static size_t runs_back(const std::string& out) {
        const std::string back = "VX-STR: handoff_code=4 ";
        size_t n = 0;
        for (size_t at = out.find(back); at != std::string::npos; at = out.find(back, at + 1)) ++n;
        return n;
    }
    vx::test::TempDir tmp_;
};

// The workshop's master plan: the raw list of screen 3 names every column
// and row by its key and the planner's description, in the model's signs
// (the bench's range row 10 to 40 is full: its slack is 0, not 30).
TEST_F(SessionLists, TheWorkshopsRawListShowsThePlannersNamesInTheModelsSigns) {
    const auto r = run("ALT-1 ALT-1");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::string sc3 = read_file(home() / "VX.SC3");
    const std::string expected =
        "\x08                *** R A W   S O L U T I O N (LIST) ***\x08\r\n\r\n\r\n"
        "\r\n"
        "   the model's signs: RC = the objective's change per unit the column rises,\r\n"
        "   D$ = its change per unit the right-hand side rises, SL = to the nearer limit\r\n"
        "   (the optimizer's trace and VX.DTA: RC = the objective's loss off the bound)\r\n"
        "\r\n"
        "\x08   ...V A R I A B L E S...(COLUMNS)\x08\r\n"
        "\r\n"
        " BS #1    boards bought                    VL= 250         RC= 0          \r\n"
        " BS #2    chairs made                      VL= 30          RC= 0          \r\n"
        "    #3    tables made                      VL= 30          RC= 2          \r\n"
        " BS #4    desks made                       VL= 10          RC= 0          \r\n"
        "    #5    regular hours                    VL= 100         RC= 15         \r\n"
        " BS #6    overtime hours                   VL= 30          RC= 0          \r\n"
        "    #7    apprentice hours                 VL= 20          RC= 15         \r\n"
        "    #8    delivery contract (taken or not) VL= 1           RC= 50         \r\n"
        " BS @1 #2 chairs sold at the shop          VL= 30          RC= 0          \r\n"
        "\r\n"
        "\x08   ...C O N S T R A I N T S...(ROWS)\x08\r\n"
        "\r\n"
        "    ASSEMBLY tables and desks through the assem SL= 0           D$= 28         \r\n"
        "    demand#1 boards drawn by the products       SL= 0           D$= 0          \r\n"
        "    demand#2 chairs passed to the shop          SL= 0           D$=-15         \r\n"
        "    r@1 #9   the shop's van: chairs carried     SL= 0           D$= 11         \r\n"
        "    supply#5 hours worked and hours used        SL= 0           D$=-15         \r\n"
        "\x1A\r\n";
    const size_t at = sc3.find("\x08                *** R A W");
    ASSERT_NE(at, std::string::npos) << sc3;
    EXPECT_EQ(sc3.substr(at), expected);
    // The optimizer's own records keep its convention: the bench's slack from its lower limit.
    const std::string dta = read_file(home() / "VX.DTA");
    EXPECT_NE(dta.find("\r\n2,2,30,28\r\n"), std::string::npos) << dta;
}

// Scenarios 1 and 3 optimized, then 3 beside 1 in screen 3: the objectives
// and every value that differs, with the planner's names; the rows the two
// leave alike are not listed. Scenario 2, chosen without optimizing it, has
// no list to show, and scenario 1's list is shown without a run.
TEST_F(SessionLists, TwoScenariosSideBySideAndAScenarioChosenWithoutARun) {
    auto r = run("ALT-1 ALT-1 ALT-3 ALT-C \"1\"");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(runs_back(r.out), 2u) << r.out;
    const std::string view = read_file(home() / "VX.SCV");
    const std::string expected_head =
        "\r\n"
        "   PLAN 1   P0001.DBS   WORKSHOP\r\n"
        "   scenario 3 (P0001-03.DTA) beside scenario 1 (P0001.DBS)\r\n"
        "\r\n"
        "                          scenario 3   scenario 1   difference\r\n"
        "   outcome                OPTIMAL      OPTIMAL\r\n"
        "   objective              3100         3360         260\r\n";
    EXPECT_EQ(view.rfind(expected_head, 0), 0u) << view;
    const std::string expected_columns =
        "   columns: value                 scenario 3   scenario 1   difference\r\n"
        "   #1    boards bought            200          250          50\r\n"
        "   #2    chairs made              10           30           20\r\n"
        "   #3    tables made              24           30           6\r\n"
        "   #4    desks made               15           10          -5\r\n"
        "   #6    overtime hours           2            30           28\r\n"
        "   @1 #2 chairs sold at the shop  10           30           20\r\n"
        "\r\n";
    EXPECT_NE(view.find(expected_columns), std::string::npos) << view;
    EXPECT_NE(view.find("   ASSEMBLY tables and desks through the  1            0           -1\r\n"), std::string::npos)
        << view;
    EXPECT_EQ(view.find("#5 "), std::string::npos) << "regular hours are 100 in both: " << view;
    size_t widest = 0, row = 0;
    for (const char c : view) row = c == '\n' ? 0 : row + (c == '\r' ? 0 : 1), widest = std::max(widest, row);
    EXPECT_LE(widest, 80u) << view;

    // "2": chosen, not run; Alt-L: it has nothing kept. "1", Alt-L: the master plan's list.
    r = run("ALT-1 \"2\" ALT-L");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(runs_back(r.out), 0u) << r.out;
    EXPECT_NE(read_file(home() / "VX.SCV").find("scenario 2 (P0001-02.DTA): no solution kept: optimize it first (Alt-2)"),
              std::string::npos)
        << read_file(home() / "VX.SCV");
    EXPECT_EQ(read_file(data() / "P0001.SSS"), "1,2,\"P0001.DBS\",\"P0001-01\",\"P0001-02\"\r\n");
    r = run("ALT-1 \"1\" ALT-L");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(runs_back(r.out), 0u) << r.out;
    const std::string kept = read_file(home() / "VX.SCV");
    EXPECT_NE(kept.find("   OPTIMAL   objective value 3360   iterations "), std::string::npos) << kept;
    EXPECT_NE(kept.find("    #3    tables made                      VL= 30          RC= 2 "), std::string::npos) << kept;
}

// An edit of a scenario's file takes its kept list away with its outcome.
TEST_F(SessionLists, AnEditedScenarioKeepsNoList) {
    auto r = run("ALT-1 ALT-1 ALT-2");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    ASSERT_TRUE(fs::exists(data() / "P0001-02.SOL"));
    ASSERT_TRUE(fs::exists(data() / "P0001-01.SOL"));
    // The return trip of Alt-E: the dispatcher restores the session and hands back.
    r = run("ALT-1 ALT-E");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const auto back = run("");
    ASSERT_EQ(back.exit_status, 0) << back.err;
    EXPECT_FALSE(fs::exists(data() / "P0001-02.SOL"));
    EXPECT_TRUE(fs::exists(data() / "P0001-01.SOL"));
}

// A plan whose objective has no limit: the session lists it as UNBOUNDED and
// names the column, not as an aborted run.
const char* UNBOUNDED_PLAN =
    "NAME          OPEN\nROWS\n N  COST\n G  NEED\nCOLUMNS\n    X  COST  -1  NEED  1\nRHS\n    RHS  NEED  1\nENDATA\n";

TEST_F(SessionLists, AnUnboundedScenarioIsListedAsUnbounded) {
    write_file(data() / "P0001.DBS", UNBOUNDED_PLAN);
    const auto r = run("ALT-1 ALT-1");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::string text = read_file(home() / "VX.SC1");
    EXPECT_NE(text.find(" \x10 1  master plan P0001.DBS      UNBOUNDED"), std::string::npos) << text;
    EXPECT_EQ(text.find("aborted (F9"), std::string::npos) << text;
    // the column the optimizer names: the surplus of NEED, which grows with X
    EXPECT_NE(text.find("scenario 1: UNBOUNDED, the objective grows without limit along s.NEED"), std::string::npos)
        << text;
    EXPECT_EQ(read_file(data() / "P0001.SCN").rfind("1,2,0,", 0), 0u) << read_file(data() / "P0001.SCN");
}

// The workshop exported: the planner's names as MPS names, each key in a
// comment line; vx solve and glpsol both find the optimum 3360.
TEST_F(SessionLists, TheWorkshopExportedCarriesItsNamesAndSolvesToTheSameOptimum) {
    ASSERT_EQ(run("ALT-1 ALT-1").exit_status, 0);
    const fs::path mps = tmp_.path() / "workshop.mps";
    vx::test::Child tool;
    tool.program = vx::test::bin_path("vx");
    tool.args = {"export", "--home", dir().string(), mps.string()};
    const auto exported = vx::test::run_child(tool);
    ASSERT_EQ(exported.exit_status, 0) << exported.out << exported.err;
    const std::string text = read_file(mps);
    for (const char* line : {"* column boards_bought                              key #1\n",
                             "* column chairs_sold_at_the_shop                    key @1 #2\n",
                             "* row    the_shop_s_van:_chairs_carried             key r@1 #9\n",
                             " L  the_shop_s_van:_chairs_carried\n", "    chairs_made  PROFIT  -8\n",
                             " UP BND  tables_made  30\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    tool.args = {"solve", mps.string()};
    const auto solved = vx::test::run_child(tool);
    EXPECT_EQ(solved.exit_status, 0) << solved.out << solved.err;
    EXPECT_NE(solved.out.find(": OPTIMAL  objective 3360  "), std::string::npos) << solved.out;
    EXPECT_NE(solved.out.find("  tables_made "), std::string::npos) << solved.out;

    if (!fs::exists("/usr/bin/glpsol")) GTEST_SKIP() << "glpsol is not installed";
    // glpsol reads no OBJSENSE section: the sense goes on its command line.
    std::string plain = text;
    const size_t objsense = plain.find("OBJSENSE\n    MAX\n");
    ASSERT_NE(objsense, std::string::npos) << text;
    plain.erase(objsense, std::string("OBJSENSE\n    MAX\n").size());
    write_file(tmp_.path() / "plain.mps", plain);
    tool.program = "/usr/bin/glpsol";
    tool.args = {"--freemps", "--max", (tmp_.path() / "plain.mps").string(), "-o", (tmp_.path() / "glpk.out").string()};
    const auto glpk = vx::test::run_child(tool);
    ASSERT_EQ(glpk.exit_status, 0) << glpk.out << glpk.err;
    EXPECT_NE(read_file(tmp_.path() / "glpk.out").find("Objective:  PROFIT = 3360 (MAXimum)"), std::string::npos)
        << read_file(tmp_.path() / "glpk.out");
}

// ── In a terminal ─────────────────────────────────────────────────────────

bool shows(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& r : rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
}

class SessionListsInTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!vx::test::TerminalPane::available()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(vx::test::install(dir()));
    }
    void start() {
        pane_.start("cd " + vx::test::shell_quoted(dir().string()) + " && VX_DISPLAY=terminal TERM=xterm-256color " +
                    "env -u VX_KEYS -u VX_HANDOFF ./vortaline; echo \"<ended $?>\"; sleep 60");
        pane_.wait_for("PROFIT OPTIMIZATION SYSTEM");
        pane_.keys("Enter");
        pane_.wait_for("..PLAN select:");
        pane_.keys("M-1");
        pane_.wait_for("..SCENARIO select:");
    }
    std::vector<std::string> wait_for_all(const std::vector<std::string>& texts) {
        return pane_.wait_until([&](const std::vector<std::string>& rows) {
            for (const std::string& t : texts)
                if (!shows(rows, t)) return false;
            return true;
        });
    }
    fs::path dir() const { return tmp_.path() / "inst"; }
    vx::test::TempDir tmp_;
    vx::test::TerminalPane pane_;
};

TEST_F(SessionListsInTerminal, ScreenThreeNamesTheWorkshopsColumnsAndComparesTwoScenarios) {
    start();
    pane_.keys("M-1");
    auto rows = wait_for_all({"scenario 1: OPTIMAL, objective value 3360", "..SCENARIO select:"});
    ASSERT_TRUE(shows(rows, "scenario 1: OPTIMAL, objective value 3360")) << vx::test::TerminalPane::joined(rows);
    pane_.keys("F3");
    rows = wait_for_all({"R A W   S O L U T I O N", "#3    tables made", "#8    delivery contract (taken or not)"});
    EXPECT_TRUE(shows(rows, "    #3    tables made                      VL= 30          RC= 2"))
        << vx::test::TerminalPane::joined(rows);
    EXPECT_TRUE(shows(rows, "the model's signs: RC = the objective's change per unit the column rises"))
        << vx::test::TerminalPane::joined(rows);
    pane_.keys("F1");
    pane_.wait_for("..SCENARIO select:");
    pane_.keys("M-2");
    rows = wait_for_all({"scenario 2: OPTIMAL, objective value 3110", "..SCENARIO select:"});
    ASSERT_TRUE(shows(rows, "scenario 2: OPTIMAL, objective value 3110")) << vx::test::TerminalPane::joined(rows);
    pane_.keys("M-c");
    pane_.wait_for("..COMPARE scenario 2 with scenario (1..9):");
    pane_.keys("1");
    rows = wait_for_all({"COMPARISON of Scenarios 2 and 1", "scenario 2 (P0001-02.DTA) beside scenario 1 (P0001.DBS)",
                         "objective              3110         3360         250"});
    EXPECT_TRUE(shows(rows, "objective              3110         3360         250"))
        << vx::test::TerminalPane::joined(rows);
    // The same plan at another price of boards: only the objective and the
    // duals the boards' price sets differ.
    EXPECT_TRUE(shows(rows, "columns: value: the same in both")) << vx::test::TerminalPane::joined(rows);
}

TEST_F(SessionListsInTerminal, AnUnboundedScenarioIsListedAsUnbounded) {
    write_file(dir() / "C" / "VXDATA" / "P0001.DBS", UNBOUNDED_PLAN);
    start();
    pane_.keys("M-1");
    auto rows = wait_for_all({"Hit any KEY to resume!!"});
    pane_.keys("Enter");
    rows = wait_for_all({"1  master plan P0001.DBS      UNBOUNDED", "scenario 1: UNBOUNDED", "..SCENARIO select:"});
    EXPECT_TRUE(shows(rows, "1  master plan P0001.DBS      UNBOUNDED")) << vx::test::TerminalPane::joined(rows);
    EXPECT_FALSE(shows(rows, "aborted (F9: the message)")) << vx::test::TerminalPane::joined(rows);
}

}  // namespace
