// The session and utility programs end to end: the real programs of the
// build in a temporary installation, headless, with scripted keys. Where a
// test must see exactly what one program handed to the next, a recorder
// stands in the installation's folder under the next program's name (the
// programs are looked up there first).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"

namespace fs = std::filesystem;

namespace {

using vx::test::read_file;
using vx::test::write_file;

const std::string CLOSING_BATCH = "echo on\r\nrem          ..............B A C K   T O   D O S ..............\r\n";

class SessionEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(vx::test::install(dir())); }
    fs::path dir() const { return tmp_.path() / "inst"; }
    fs::path home() const { return dir() / "C"; }
    fs::path data() const { return home() / "VXDATA"; }
    // The recorders in place of `program`: of the codes and the model, of the codes alone.
    void record_as(const std::string& program) {
        fs::create_symlink(vx::test::bin_path("prog_model_recorder"), dir() / program);
    }
    void record_hand_over_as(const std::string& program) {
        fs::create_symlink(vx::test::bin_path("prog_hand_over_recorder"), dir() / program);
    }
    // A program of the build started in the installation as the command
    // processor starts it: headless, no sound, the keys scripted.
    vx::test::ChildResult run(const std::string& program, const std::string& keys,
                              const std::vector<std::string>& args = {}) const {
        vx::test::Child child;
        child.program = vx::test::bin_path(program);
        child.args = args;
        child.env = {{"VX_DRIVE_C", home().string()}, {"VX_KEYS", keys}};
        child.unset = {"VX_HANDOFF"};
        child.cwd = dir();
        child.time_limit = 30;
        return vx::test::run_child(child);
    }
    std::string screen1_text() const { return read_file(home() / "VX.SC1"); }
    // Screen 1's text with the session's message joined again where it was
    // wrapped over the rows ("\x08...\x08" rows one under the other).
    std::string screen1_message_text() const {
        std::string text = screen1_text();
        const std::string wrap = "\x08\r\n   \x08";
        for (size_t at = text.find(wrap); at != std::string::npos; at = text.find(wrap, at)) text.replace(at, wrap.size(), " ");
        return text;
    }
    // The longest row of screen 1's text, as the screen shows it (08h is not shown).
    size_t screen1_widest_row() const {
        size_t widest = 0, row = 0;
        for (const char c : screen1_text()) {
            if (c == '\n') row = 0;
            else if (c != '\r' && c != '\x08' && c != '\x1A') widest = std::max(widest, ++row);
        }
        return widest;
    }
    vx::test::TempDir tmp_;
};

const std::string WORKSHOP_NAMES =
    "names=#1|#2|#3|#4|#5|#6|#7|#8|@1 #2||"
    " max: PROFIT|demand#1|demand#2|supply#5|r@1 #9|ASSEMBLY|";

TEST_F(SessionEndToEnd, ThePlanMenuOpensTheSessionWithThePlanAndItsScenarios) {
    const auto r = run("VX-MENU", "ALT-1");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // The session program received the new session, showed it, and with the
    // keys used up went back to the plan menu, which ended the system.
    EXPECT_NE(r.out.find("VX-STR: handoff_code=99 handoff_arg=0 return_flag=0 session_mode=0\n"), std::string::npos)
        << r.out;
    const std::string text = screen1_text();
    EXPECT_NE(text.find("   PLAN 1   P0001.DBS   WORKSHOP\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("               chairs, tables and desks from boards\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" \x10 1  master plan P0001.DBS      not optimized"), std::string::npos) << text;
    EXPECT_NE(text.find("   2              P0001-02.DTA   not optimized"), std::string::npos) << text;
    EXPECT_NE(text.find("   3              P0001-03.DTA   not optimized"), std::string::npos) << text;
    EXPECT_EQ(text.find("P0001-04.DTA"), std::string::npos) << "a scenario without a file is not listed";
    EXPECT_EQ(read_file(dir() / "CONTINUE.BAT"), CLOSING_BATCH);
}

TEST_F(SessionEndToEnd, AnAltDigitHandsTheScenarioToTheGenerator) {
    record_as("VX-GEN");
    const auto r = run("VX-MENU", "ALT-1 ALT-1");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("VX-GEN: handoff_code=4 handoff_arg=0 return_flag=0 session_mode=1\n"
                         "model: plan=1 scenario=1 rows=6 columns=9 label=\" max: PROFIT\" mode=0 " +
                         WORKSHOP_NAMES),
              std::string::npos)
        << r.out;
    // The master plan's records, one to a line, as the generator reads them.
    const std::string dta = read_file(home() / "VX.DTA");
    EXPECT_EQ(dta.rfind("1,4,1,2,0,3\r\n1,4,2,2,0,8\r\n1,4,3,1,0,90\r\n", 0), 0u) << dta;
    EXPECT_NE(dta.find("\r\n1,5,2,2,10009,1,1\r\n"), std::string::npos) << dta;
    EXPECT_NE(dta.find("\r\n1,6,0,6,\"ASSEMBLY\",2,10,40\r\n\x1A\r\n"), std::string::npos) << dta;
    EXPECT_EQ(read_file(data() / "P0001.SSS"), "1,1,\"P0001.DBS\",\"P0001-01\",\"P0001-01\"\r\n");
}

TEST_F(SessionEndToEnd, AScenarioGoesToTheGeneratorAsItsOwnRecordsAndTheSessionFileKeepsIt) {
    record_as("VX-GEN");
    const auto r = run("VX-MENU", "ALT-1 ALT-3");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("model: plan=1 scenario=3 rows=6 columns=9 label=\" max: PROFIT\" mode=0 " + WORKSHOP_NAMES),
              std::string::npos)
        << r.out;
    EXPECT_EQ(read_file(home() / "VX.DTA"), "1,4,1,4,0,200\r\n\x1A\r\n");
    EXPECT_EQ(read_file(data() / "P0001.SSS"), "1,3,\"P0001.DBS\",\"P0001-01\",\"P0001-03\"\r\n");
}

TEST_F(SessionEndToEnd, AMinimizingPlanOnTheDualMethodKeepsItsMethod) {
    record_as("VX-GEN");
    write_file(data() / "P0001.DBS", "VORTALINE PLAN\nOBJECTIVE COST MIN\nCOLUMN 1\nDATA\n1,4,1,2,0,1\n");
    ASSERT_TRUE(vx::test::install(dir(), {"--objective-mode", "2"}));
    const auto r = run("VX-MENU", "ALT-1 ALT-1");
    EXPECT_NE(r.out.find("model: plan=1 scenario=1 rows=1 columns=1 label=\" min: COST  \" mode=3 names=#1||"
                         " min: COST  |\n"),
              std::string::npos)
        << r.out;
}

struct RefusedCase {
    const char* meaning;
    const char* keys;
    const char* file;
    const char* text;
    const char* message;
};

TEST_F(SessionEndToEnd, AScenarioThatCannotRunIsShownWithItsReasonAndTheSessionGoesOn) {
    const RefusedCase cases[] = {
        {"a scenario without its file", "ALT-1 ALT-5", nullptr, nullptr,
         "scenario 5 has no data file C:\\VXDATA\\P0001-05.DTA (Alt-E writes one)"},
        {"a scenario naming a row the plan lacks", "ALT-1 ALT-2", "P0001-02.DTA", "; wrong\n1,6,1,3,\"WOOD\",1,0,1\n",
         "C:\\VXDATA\\P0001-02.DTA line 2: the record names the row \"WOOD\", which the plan does not name"},
        {"a damaged plan", "ALT-1 ALT-1", "P0001.DBS", "VORTALINE PLAN\nOBJECTIVE P MAX\nCOLUMN 1\nDATA\n1,4\n",
         "C:\\VXDATA\\P0001.DBS line 5: the record ends before its data key"},
        {"a plan that is none of the forms", "ALT-1 ALT-1", "P0001.DBS", "\x01\x02 random bytes\n",
         "C:\\VXDATA\\P0001.DBS:1: not a model the system reads: an MPS model begins with NAME, ROWS or OBJSENSE "
         "(fixed or free form, .gz too), an LP-format model with minimize or maximize (or is named .lp), a plan of "
         "the system's own with the line VORTALINE PLAN"},
        {"an LP plan cut short", "ALT-1 ALT-1", "P0001.DBS",
         "minimize\n cost: 2 x + 3 y +\nsubject to\n need: x + y >= 10\nend\n",
         "C:\\VXDATA\\P0001.DBS:3: missing variable name (read as an LP model; a plan database is a plan of the "
         "system's own (first line VORTALINE PLAN), an MPS model or an LP model)"},
        {"an MPS plan with a word for a number", "ALT-1 ALT-1", "P0001.DBS", "NAME X\nROWS\n N obj\nCOLUMNS\n x obj abc\nENDATA\n",
         "(read as an MPS model; a plan database is a plan of the system's own (first line VORTALINE PLAN), an "
         "MPS model or an LP model)"},
        // Values the generator does not know, which it would take without a
        // word (a row sense of 9 changes the optimum), and a record cut short,
        // each at its own line and field.
        {"a row sense of 9", "ALT-1 ALT-2", "P0001-02.DTA", "; wrong\n\n1,6,3,9,\"ASSEMBLY\",1,0,1\n",
         "C:\\VXDATA\\P0001-02.DTA line 3: row sense must be 3 (<LE>), 4 (<EQ>), 5 (<GE>), 6 (<RN>), 7 (<EQ>), "
         "-1 (<XFERcost>) or -2 (<APLYcost>), not 9"},
        {"a data kind of 14", "ALT-1 ALT-2", "P0001-02.DTA", "1,4,1,14,0,250\n",
         "C:\\VXDATA\\P0001-02.DTA line 1: data kind must be 1 (price), 2 (cost), 3 (low limit), 4 (high limit), "
         "5 (fix limit), 6 (range limit), 7 (binary), 8 (integer) or 9 (semi-continuous), not 14"},
        {"a flag of 7", "ALT-1 ALT-2", "P0001-02.DTA", "1,4,1,4,0,250\n7,4,5,4,0,120\n",
         "C:\\VXDATA\\P0001-02.DTA line 2: flag must be 0 (remove) or 1 (set), not 7"},
        {"a record kind of 9", "ALT-1 ALT-2", "P0001-02.DTA", "1,9,1\n",
         "C:\\VXDATA\\P0001-02.DTA line 1: record kind must be 4 (column data), 5 (transfer) or 6 (row entry), not 9"},
        {"a short record on line 12", "ALT-1 ALT-2", "P0001-02.DTA",
         "1,4,1,4,0,250\n\n\n\n\n\n\n\n\n\n\n1,4,5,4,0\n\n\n\n\n1,4,6,2,0,15\n",
         "C:\\VXDATA\\P0001-02.DTA line 12: the record ends before its value B"},
    };
    for (const RefusedCase& c : cases) {
        ASSERT_TRUE(vx::test::install(dir()));
        fs::remove(data() / "P0001.SSS");
        fs::remove(home() / "VX.DTA");
        if (c.file != nullptr) write_file(data() / c.file, c.text);
        const auto r = run("VX-MENU", c.keys);
        EXPECT_EQ(r.exit_status, 0) << c.meaning << r.err;
        // The whole message, wrapped over the rows, none beyond column 80.
        EXPECT_NE(screen1_message_text().find(std::string(c.message) + "\x08"), std::string::npos)
            << c.meaning << "\n" << screen1_text();
        EXPECT_LE(screen1_widest_row(), 80u) << c.meaning << "\n" << screen1_text();
        EXPECT_FALSE(fs::exists(home() / "VX.DTA")) << c.meaning;
        EXPECT_EQ(read_file(dir() / "CONTINUE.BAT"), CLOSING_BATCH) << c.meaning << ": the session went on to Alt-0";
        fs::remove(data() / "P0001.DBS");
        fs::remove(data() / "P0001-02.DTA");
    }
}

TEST_F(SessionEndToEnd, AltEEditsTheChosenScenarioThroughTheReturnTrip) {
    write_file(data() / "P0001.SSS", "1,3,\"P0001.DBS\",\"P0001-01\",\"P0001-03\"\r\n");
    auto r = run("VX-MENU", "ALT-1 ALT-E");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // The session saved its part of the record and left the command processor
    // the editor's line and the dispatcher's start.
    EXPECT_EQ(read_file(dir() / "CONTINUE.BAT"), "EDIT C:\\VXDATA\\P0001-03.DTA\r\nVX-MENU\r\n");
    ASSERT_TRUE(fs::exists(home() / "VX.SWP"));
    EXPECT_NE(screen1_text().find("scenario 3: in the editor"), std::string::npos) << screen1_text();
    // The planner's edit, then the dispatcher: it restores the session and
    // hands back to the session program, which checks the edited file.
    write_file(data() / "P0001-03.DTA", "1,4,1,4,0,250 ; more boards\r\n1,4,5,4,0,120\r\n");
    // Outcomes of an earlier run: scenario 3's no longer holds after the edit.
    write_file(data() / "P0001.SCN", "2,3,3110,9\r\n3,3,3100,8\r\n\x1A\r\n");
    r = run("VX-MENU", "");
    EXPECT_NE(r.out.find("VX-STR: handoff_code=0 handoff_arg=0 return_flag=1 session_mode=1\n"), std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(home() / "VX.SWP"));
    EXPECT_NE(screen1_text().find("\x08scenario 3: P0001-03.DTA edited: 2 data records read well\x08"),
              std::string::npos)
        << screen1_text();
    EXPECT_NE(screen1_text().find(" \x10 3"), std::string::npos) << "the chosen scenario is still 3";
    EXPECT_EQ(read_file(data() / "P0001.SCN"), "2,3,3110,9\r\n\x1A\r\n");
}

TEST_F(SessionEndToEnd, AltEOnAScenarioWithoutAFileWritesOneForTheEditor) {
    write_file(data() / "P0001.SSS", "1,4,\"P0001.DBS\",\"P0001-01\",\"P0001-04\"\r\n");
    const auto r = run("VX-MENU", "ALT-1 ALT-E");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(read_file(data() / "P0001-04.DTA"),
              "; scenario 4 of plan 1: data records applied over the master plan P0001-01\r\n"
              "; flag,kind,key,...   as in the DATA section of P0001.DBS\r\n");
    EXPECT_EQ(read_file(dir() / "CONTINUE.BAT"), "EDIT C:\\VXDATA\\P0001-04.DTA\r\nVX-MENU\r\n");
}

TEST_F(SessionEndToEnd, WithoutAPlanTheSessionSaysSoAndAltZeroEndsTheSystem) {
    fs::remove(data() / "VX-TBL");
    const auto r = run("VX-MENU", "ALT-1 ALT-E ALT-0");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("VX-STR: handoff_code=99 handoff_arg=0 return_flag=0 session_mode=-1\n"), std::string::npos)
        << r.out;
    EXPECT_NE(screen1_text().find("no plan: the plan table offers none and there is no SESSION file"),
              std::string::npos);
    EXPECT_EQ(read_file(dir() / "CONTINUE.BAT"), CLOSING_BATCH);
    EXPECT_FALSE(fs::exists(home() / "VX.SWP")) << "Alt-E does nothing without a plan";
}

TEST_F(SessionEndToEnd, WithoutAPlanTableTheDefaultSessionIsOpenedAndAltZeroEndsTheSystem) {
    fs::remove(data() / "VX-TBL");
    write_file(data() / "SESSION", "1,2,\"P0001.DBS\",\"P0001-01\",\"P0001-02\"\r\n");
    const auto r = run("VX-MENU", "ALT-0");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // session_mode as the SESSION file found it (0 at a first start).
    EXPECT_NE(r.out.find("VX-STR: handoff_code=99 handoff_arg=0 return_flag=0 session_mode=0\n"), std::string::npos)
        << r.out;
    const std::string text = screen1_text();
    // No plan table to describe it: the plan's own NAME and TEXT lines.
    EXPECT_NE(text.find("   PLAN 1   P0001.DBS   WORKSHOP\r\n"
                        "               chairs, tables and desks made from boards and working hours:\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" \x10 2              P0001-02.DTA"), std::string::npos) << text;
    EXPECT_NE(text.find("   Alt-0            end the system\r\n"), std::string::npos) << text;
    EXPECT_EQ(read_file(dir() / "CONTINUE.BAT"), CLOSING_BATCH);
    // Not back to the dispatcher, which would hand over to the session again.
    EXPECT_EQ(r.out.find("VX-STR:", 1), std::string::npos) << r.out;
}

TEST_F(SessionEndToEnd, ADamagedOutcomesFileCountsAsNoOutcomeAndIsWrittenAgain) {
    write_file(data() / "P0001.SCN", "2,3,3110,9\r\n\x01\x02 not a record\r\n");
    const auto r = run("VX-MENU", "ALT-1 ALT-1");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // What could be read stands; the master plan's new outcome is added.
    const std::string results = read_file(data() / "P0001.SCN");
    EXPECT_EQ(results.rfind("1,3,3360,", 0), 0u) << results;
    EXPECT_NE(results.find("\r\n2,3,3110,9\r\n\x1A\r\n"), std::string::npos) << results;
}

// ── The utility program ───────────────────────────────────────────────────

TEST_F(SessionEndToEnd, TheUtilityMenuGeneratesAScenarioOutsideASession) {
    record_as("VX-GEN");
    const auto r = run("VX-MENU", "\"2\" ALT-G", {"/0"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("VX-UTL: handoff_code=0 handoff_arg=0 return_flag=0 session_mode=0\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("VX-GEN: handoff_code=4 handoff_arg=0 return_flag=0 session_mode=0\n"
                         "model: plan=1 scenario=2 rows=6 columns=9"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(read_file(home() / "VX.DTA"), "1,4,1,2,0,4\r\n\x1A\r\n");
    const std::string menu = read_file(home() / "VX.SCU");
    EXPECT_NE(menu.find("   plan       1   P0001.DBS   WORKSHOP\r\n"), std::string::npos) << menu;
    EXPECT_NE(menu.find("   scenario   2   P0001-02.DTA\r\n"), std::string::npos) << menu;
}

TEST_F(SessionEndToEnd, AfterAGenerationTheUtilityMenuShowsTheTableauReport) {
    const auto r = run("VX-MENU", "ALT-G", {"/0"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const auto shown = vx::test::screens(dir());
    EXPECT_NE(shown.out.find("display: screen 4\n"), std::string::npos) << shown.out;
    const std::string report = vx::test::screen_block(shown.out, 4);
    EXPECT_NE(report.find("file: \"C:\\VX.SC4\""), std::string::npos) << report;
    EXPECT_NE(report.find("LP.Report.   for Scenario: 1   Matrix TABLEAU List"), std::string::npos) << report;
}

TEST_F(SessionEndToEnd, TheUtilityMenuEndsTheSystemWithTheClosingBatch) {
    const auto r = run("VX-MENU", "ALT-4 ALT-0", {"/0"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(read_file(dir() / "CONTINUE.BAT"), CLOSING_BATCH);
    EXPECT_NE(read_file(home() / "VX.SCU").find("   plan       4   P0004.DBS   REFINERY\r\n"), std::string::npos);
    const auto shown = vx::test::screens(dir());
    EXPECT_NE(vx::test::screen_block(shown.out, 1)
                  .find("24|           DONE WITH  (V O R T A L I N E)   OPTIMIZED PLANNING ANALYSIS"),
              std::string::npos)
        << shown.out;
}

TEST_F(SessionEndToEnd, TheUtilityMenuEditsThroughTheReturnTripInUtilityMode) {
    const auto first = run("VX-MENU", "\"3\" ALT-E", {"/0"});
    ASSERT_EQ(first.exit_status, 0) << first.err;
    EXPECT_EQ(read_file(dir() / "CONTINUE.BAT"), "EDIT C:\\VXDATA\\P0001-03.DTA\r\nVX-MENU /0\r\n");
    record_as("VX-UTL");
    const auto r = run("VX-MENU", "", {"/0"});
    EXPECT_NE(r.out.find("VX-UTL: handoff_code=6 handoff_arg=8 return_flag=0 session_mode=0\n"
                         "model: plan=1 scenario=3 "),
              std::string::npos)
        << r.out;
}


// ── The chain through the generator and the optimizer ─────────────────────
//
// One test for each row of the hand-off table whose sender is the generator
// or the optimizer; the dispatcher's rows are the tests above (a new session
// with and without a plan, the return trips in both modes, the utility
// start).

struct ChainCase {
    const char* meaning;
    const char* recorder;  // the program whose place the recorder takes, or nullptr
    std::vector<std::string> args;
    const char* keys;
    const char* handed;    // the line of the program that received the hand-over
    const char* shown;     // what the session's or the utility's screen then says, or nullptr
};

TEST_F(SessionEndToEnd, TheGeneratorAndTheOptimizerHandOverAsTheTableSays) {
    const ChainCase cases[] = {
        {"generator, normal end, session_mode 1: the optimizer", "VX-OPT", {}, "ALT-1 ALT-1",
         "VX-OPT: handoff_code=4 handoff_arg=0 return_flag=0 session_mode=1\n", nullptr},
        {"optimizer, normal end: VX-PS4", "VX-PS4", {}, "ALT-1 ALT-1",
         "VX-PS4: handoff_code=4 handoff_arg=0 return_flag=0 session_mode=1\n", nullptr},
        {"generator, normal end, session_mode 0: the utility program", nullptr, {"/0"}, "ALT-G",
         "VX-UTL: handoff_code=4 handoff_arg=0 return_flag=0 session_mode=0\n",
         "scenario 1: tableau of 6 equations and 9 variables generated (see.SCREEN 4)"},
        {"generator abort in a session: VX-STR with return_flag 99", nullptr, {}, "ALT-1 ALT-2 ENTER",
         "VX-STR: handoff_code=0 handoff_arg=0 return_flag=99 session_mode=1\n",
         "scenario 2: the run was aborted (F9 shows its message)"},
        {"generator abort from the utility menu: VX-UTL with code 6", nullptr, {"/0"}, "\"2\" ALT-G ENTER",
         "VX-UTL: handoff_code=6 handoff_arg=0 return_flag=0 session_mode=0\n",
         "scenario 2: the generation was aborted (F9 shows its message)"},
    };
    for (const ChainCase& c : cases) {
        ASSERT_TRUE(vx::test::install(dir()));
        for (const char* f : {"P0001.SSS", "P0001-01.ML", "P0001-01.MT", "P0001.SCN"}) fs::remove(data() / f);
        if (c.recorder != nullptr) record_hand_over_as(c.recorder);
        const auto r = run("VX-MENU", c.keys, c.args);
        EXPECT_EQ(r.exit_status, 0) << c.meaning << r.err;
        EXPECT_NE(r.out.find(c.handed), std::string::npos) << c.meaning << "\n" << r.out << r.err;
        if (c.shown != nullptr) {
            const std::string text = read_file(home() / (c.args.empty() ? "VX.SC1" : "VX.SCU"));
            EXPECT_NE(text.find(std::string("\x08") + c.shown + "\x08"), std::string::npos) << c.meaning << text;
        }
        // After an abort its box stays on the second page of screen 1 (F9).
        if (std::string(c.handed).find("return_flag=99") != std::string::npos ||
            std::string(c.handed).find("handoff_code=6") != std::string::npos) {
            const std::string shown = vx::test::screens(dir()).out;
            const std::string second = shown.substr(std::min(shown.find("second page of screen 1"), shown.size()));
            EXPECT_NE(second.find("ERROR, Equation SETUP, master PLAN not yet OPTIMIZED!"), std::string::npos)
                << c.meaning << "\n" << second;
        }
        // An abort in a session is kept as the scenario's outcome (99), none
        // from the utility menu.
        const bool session_abort = c.args.empty() && std::string(c.handed).find("return_flag=99") != std::string::npos;
        EXPECT_EQ(read_file(data() / "P0001.SCN"), session_abort ? "2,99,0,0\r\n\x1A\r\n" : "") << c.meaning;
        if (c.recorder != nullptr) fs::remove(dir() / c.recorder);
    }
}

// The workshop's scenarios optimized in one session. Their optima are worked
// out by hand in the README: 3360 for the master plan, 3110 with boards at 4,
// 3100 with 200 boards.
TEST_F(SessionEndToEnd, TheWorkshopsScenariosAreOptimizedAndTheirOutcomesShown) {
    const auto r = run("VX-MENU", "ALT-1 ALT-1 ALT-2 ALT-3");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // Each run came back to the session from VX-PS4, with the code it set.
    const std::string back = "VX-STR: handoff_code=4 handoff_arg=0 return_flag=0 session_mode=1\n";
    size_t backs = 0;
    for (size_t at = r.out.find(back); at != std::string::npos; at = r.out.find(back, at + 1)) ++backs;
    EXPECT_EQ(backs, 3u) << r.out;
    const std::string text = screen1_text();
    const std::string results = read_file(data() / "P0001.SCN");
    EXPECT_NE(results.find("1,3,3360,"), std::string::npos) << results;
    EXPECT_NE(results.find("\r\n2,3,3110,"), std::string::npos) << results;
    EXPECT_NE(results.find("\r\n3,3,3100,"), std::string::npos) << results;
    EXPECT_NE(text.find("   1  master plan P0001.DBS      OPTIMAL                         3360"), std::string::npos)
        << text;
    EXPECT_NE(text.find(" \x10 3              P0001-03.DTA   OPTIMAL                         3100"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\x08scenario 3: OPTIMAL, objective value 3100\x08"), std::string::npos) << text;
}

// An infeasible plan in a session: x <= 3 and y <= 2 cannot meet
// need: x + y >= 10, which every last plan of phase 1 misses by 5. Screen 1
// shows the outcome and the iterations but no objective; screen 3 names the
// row and the amount.
TEST_F(SessionEndToEnd, AnInfeasiblePlanShowsNoObjectiveAndScreenThreeNamesTheRowMissed) {
    write_file(data() / "P0001.DBS",
               "NAME short\nROWS\n N cost\n G need\n L cap\nCOLUMNS\n x cost 1 need 1\n x cap 1\n"
               " y cost 1 need 1\n y cap -1\nRHS\n need 10 cap 100\nBOUNDS\n UP B x 3\n UP B y 2\nENDATA\n");
    const auto r = run("VX-MENU", "ALT-1 ALT-1");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // The outcome kept: infeasible (1), no objective, the run's iterations.
    const std::string results = read_file(data() / "P0001.SCN");
    ASSERT_EQ(results.rfind("1,1,0,", 0), 0u) << results;
    const std::string iterations = results.substr(6, results.find("\r\n") - 6);
    ASSERT_FALSE(iterations.empty());
    ASSERT_TRUE(std::all_of(iterations.begin(), iterations.end(), [](char c) { return c >= '0' && c <= '9'; }))
        << results;
    // The row of screen 1: the objective's 11 columns blank, the iterations in theirs.
    const std::string row = " \x10 1  master plan P0001.DBS      INFEASIBLE" + std::string(15 + 11, ' ') +
                            std::string(11 - iterations.size(), ' ') + iterations + "\r\n";
    const std::string text = screen1_text();
    EXPECT_NE(text.find(row), std::string::npos) << text;
    EXPECT_NE(text.find("\x08scenario 1: INFEASIBLE, no plan meets every limit (F3: the limits missed)\x08"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("objective value"), std::string::npos) << text;
    // Screen 3 is VX-PS4's listing: the row missed, by the model's name, and its amount.
    const std::string row_missed = "    row     need                    missed by 5";
    const std::string list = read_file(home() / "VX.SC3");
    EXPECT_NE(list.find(row_missed + "\r\n"), std::string::npos) << list;
    const std::string shown = vx::test::screen_block(vx::test::screens(dir()).out, 3);
    EXPECT_NE(shown.find("file: \"C:\\VX.SC3\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("| " + row_missed + "\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("    row     cap"), std::string::npos) << "cap holds:\n" << shown;
}

// The workshop's master plan as the generator left it, exported to MPS, solves
// to the same optimum as in the session.
TEST_F(SessionEndToEnd, TheWorkshopExportedToMpsSolvesToTheSameOptimum) {
    const auto r = run("VX-MENU", "ALT-1 ALT-1");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    ASSERT_EQ(read_file(data() / "P0001.SCN").rfind("1,3,3360,", 0), 0u) << read_file(data() / "P0001.SCN");
    vx::test::Child tool;
    tool.program = vx::test::bin_path("vx");
    tool.args = {"export", "--home", dir().string(), (tmp_.path() / "workshop.mps").string()};
    const auto exported = vx::test::run_child(tool);
    ASSERT_EQ(exported.exit_status, 0) << exported.out << exported.err;
    tool.args = {"solve", (tmp_.path() / "workshop.mps").string()};
    const auto solved = vx::test::run_child(tool);
    EXPECT_EQ(solved.exit_status, 0) << solved.out << solved.err;
    EXPECT_NE(solved.out.find(": OPTIMAL  objective 3360  "), std::string::npos) << solved.out;
}

// An MPS plan in a session: the solution list names its columns and rows by
// the model's own names; a plan in the system's own terms run after it is
// shown by its keys and the planner's descriptions, not by the model's names.
TEST_F(SessionEndToEnd, AnMpsPlanIsShownByItsOwnNamesAndANativePlanAfterItByItsOwn) {
    auto r = run("VX-MENU", "ALT-2 ALT-1");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(read_file(data() / "P0002.SCN").find("1,3,-200,"), std::string::npos) << read_file(data() / "P0002.SCN");
    std::string list = read_file(home() / "VX.SC3");
    EXPECT_NE(list.find("BREAD"), std::string::npos) << list;
    EXPECT_NE(list.find("ROLLDEM"), std::string::npos) << list;
    ASSERT_TRUE(fs::exists(home() / "VX.NAM"));
    r = run("VX-MENU", "ALT-1 ALT-1");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    list = read_file(home() / "VX.SC3");
    EXPECT_EQ(list.find("BREAD"), std::string::npos) << list;
    EXPECT_NE(list.find(" BS @1 #2 chairs sold at the shop          VL= 30 "), std::string::npos) << list;
}

}  // namespace

namespace {

// vx export without --plan takes the plan the generator worked on last in the
// installation, whichever plan and scenario that was; --plan alone takes
// that plan at its newest scenario.
TEST_F(SessionEndToEnd, ExportWithoutAPlanTakesThePlanTheGeneratorWorkedOnLast) {
    const struct {
        const char* keys;  // the session run before the export
        std::vector<std::string> options;
        const char* plan;  // the plan exported, as its NAME line gives it
    } steps[] = {
        {"ALT-2 ALT-1", {}, "P0002-01"},               // an MPS plan of a session
        {"ALT-1 ALT-1", {}, "P0001-01"},               // a master plan in the system's own terms
        {"ALT-1 ALT-2", {}, "P0001-02"},               // a scenario: its files on the home drive
        {"ALT-1 ALT-3", {"--plan", "2"}, "P0002-01"},  // the plan named: its newest scenario
        {nullptr, {"--plan", "1"}, "P0001-03"},
        {nullptr, {"--plan", "1", "--scenario", "2"}, "P0001-02"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.plan);
        if (step.keys != nullptr) {
            ASSERT_EQ(run("VX-MENU", step.keys).exit_status, 0);
        }
        const fs::path file = tmp_.path() / "plan.mps";
        vx::test::Child tool;
        tool.program = vx::test::bin_path("vx");
        tool.args = {"export", "--home", dir().string(), file.string()};
        tool.args.insert(tool.args.end(), step.options.begin(), step.options.end());
        const auto exported = vx::test::run_child(tool);
        ASSERT_EQ(exported.exit_status, 0) << exported.err;
        const std::string mps = read_file(file);
        EXPECT_EQ(mps.rfind("NAME", 0), 0u) << mps;
        EXPECT_NE(mps.substr(0, mps.find('\n')).find(step.plan), std::string::npos) << mps.substr(0, 80);
    }
    // The default is said in the help.
    vx::test::Child help;
    help.program = vx::test::bin_path("vx");
    help.args = {"export", "--help"};
    const auto said = vx::test::run_child(help);
    EXPECT_NE((said.out + said.err).find("the generator worked on last"), std::string::npos) << said.out << said.err;
}

}  // namespace

namespace {

// The outcome line of scenario s in the outcomes file ("s,outcome,objective,iterations"), or "".
std::string outcome_line(const std::string& results, int s) {
    const std::string head = std::to_string(s) + ",";
    size_t at = 0;
    while (at < results.size()) {
        const size_t end = results.find("\r\n", at);
        const std::string line = results.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind(head, 0) == 0) return line.substr(0, line.rfind(','));
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return "";
}

const char* const WORKSHOP_TABLE_PRICE = "1,4,3,      1,0,90 ";
const char* const WORKSHOP_TABLE_PRICE_NEW = "1,4,3,      1,0,120";

std::string with_new_table_price(std::string plan) {
    const size_t at = plan.find(WORKSHOP_TABLE_PRICE);
    if (at != std::string::npos) plan.replace(at, std::string(WORKSHOP_TABLE_PRICE).size(), WORKSHOP_TABLE_PRICE_NEW);
    return plan;
}

enum class StaleEdit { database_outside, database_alt_e, master_files_older, stamp_missing };

struct StaleCase {
    const char* meaning;
    StaleEdit edit;
    bool new_data;  // the plan database changed: scenario 3's value is the new plan's
};

}  // namespace

// A scenario over a master plan that its data have left behind: refused with
// the line that says to optimize scenario 1, the outcomes shown out of date;
// after scenario 1 runs again, the scenario gets the new plan's value (the
// value a fresh installation with the new data gives), never the old one.
TEST_F(SessionEndToEnd, AScenarioOverAStaleMasterPlanIsRefusedUntilScenarioOneRunsAgain) {
    // The new data's value of scenario 3, from an installation that never saw the old data.
    const std::string old_plan = read_file(data() / "P0001.DBS");
    ASSERT_NE(old_plan.find(WORKSHOP_TABLE_PRICE), std::string::npos);
    write_file(data() / "P0001.DBS", with_new_table_price(old_plan));
    ASSERT_EQ(run("VX-MENU", "ALT-1 ALT-1 ALT-3").exit_status, 0);
    const std::string fresh = outcome_line(read_file(data() / "P0001.SCN"), 3);
    ASSERT_EQ(fresh.rfind("3,3,", 0), 0u) << fresh;
    ASSERT_NE(fresh, "3,3,3100") << "the edit must change scenario 3's optimum";

    const StaleCase cases[] = {
        {"the plan database changed outside the system", StaleEdit::database_outside, true},
        {"scenario 1 edited with Alt-E", StaleEdit::database_alt_e, true},
        {"the master plan files older than the plan database", StaleEdit::master_files_older, true},
        {"a master plan without its stamp", StaleEdit::stamp_missing, false},
    };
    const std::string refusal =
        "\x08scenario 3: the master plan is older than its data P0001.DBS: optimize scenario 1 first (Alt-1)\x08";
    for (const StaleCase& c : cases) {
        ASSERT_TRUE(vx::test::install(dir()));
        for (const char* f : {"P0001.SSS", "P0001.SCN", "P0001-01.ML", "P0001-01.MT", "P0001-01.MF"})
            fs::remove(data() / f);
        write_file(data() / "P0001.DBS", old_plan);
        auto r = run("VX-MENU", "ALT-1 ALT-1 ALT-3");
        ASSERT_EQ(r.exit_status, 0) << c.meaning << r.err;
        ASSERT_EQ(outcome_line(read_file(data() / "P0001.SCN"), 3), "3,3,3100") << c.meaning;
        const std::string keys = c.edit == StaleEdit::database_alt_e ? "ALT-3" : "ALT-1 ALT-3";
        switch (c.edit) {
            case StaleEdit::database_outside:
                write_file(data() / "P0001.DBS", with_new_table_price(old_plan));
                break;
            case StaleEdit::database_alt_e:
                ASSERT_EQ(run("VX-MENU", "ALT-1 ALT-1 ALT-E").exit_status, 0) << c.meaning;
                ASSERT_EQ(read_file(dir() / "CONTINUE.BAT"), "EDIT C:\\VXDATA\\P0001.DBS\r\nVX-MENU\r\n");
                write_file(data() / "P0001.DBS", with_new_table_price(old_plan));
                break;
            case StaleEdit::master_files_older: {
                // The new data made a master plan, then the old one's files came back.
                const std::string ml = read_file(data() / "P0001-01.ML"), mt = read_file(data() / "P0001-01.MT");
                write_file(data() / "P0001.DBS", with_new_table_price(old_plan));
                ASSERT_EQ(run("VX-MENU", "ALT-1 ALT-1").exit_status, 0) << c.meaning;
                ASSERT_NE(read_file(data() / "P0001-01.MT"), mt) << c.meaning << ": the new price is in the matrix";
                write_file(data() / "P0001-01.ML", ml);
                write_file(data() / "P0001-01.MT", mt);
                break;
            }
            case StaleEdit::stamp_missing:
                ASSERT_TRUE(fs::remove(data() / "P0001-01.MF")) << c.meaning;
                break;
        }
        fs::remove(home() / "VX.DTA");
        r = run("VX-MENU", keys);
        ASSERT_EQ(r.exit_status, 0) << c.meaning << r.err;
        EXPECT_NE(screen1_message_text().find(refusal), std::string::npos) << c.meaning << "\n" << screen1_text();
        EXPECT_FALSE(fs::exists(home() / "VX.DTA")) << c.meaning << ": nothing went to the generator";
        EXPECT_EQ(r.out.find("VX-GEN"), std::string::npos) << c.meaning;
        // The outcomes that stand are shown out of date (Alt-E on scenario 1
        // has already taken them all).
        const std::string stale_line = " \x10 3              P0001-03.DTA   out of date: the master plan changed";
        if (c.edit != StaleEdit::database_alt_e) {
            EXPECT_NE(screen1_text().find(stale_line), std::string::npos) << c.meaning << "\n" << screen1_text();
        }
        EXPECT_EQ(screen1_text().find("OPTIMAL"), std::string::npos) << c.meaning << "\n" << screen1_text();
        // Scenario 1 makes the master plan anew: scenario 3 then gets the right value.
        r = run("VX-MENU", "ALT-1 ALT-1 ALT-3");
        ASSERT_EQ(r.exit_status, 0) << c.meaning << r.err;
        EXPECT_EQ(outcome_line(read_file(data() / "P0001.SCN"), 3), c.new_data ? fresh : "3,3,3100") << c.meaning;
        EXPECT_EQ(screen1_text().find("out of date"), std::string::npos) << c.meaning << "\n" << screen1_text();
    }
}

// A plan database far beyond what a plan of the system's 800 names needs is
// refused unread: the session's peak memory (the largest child's, through
// its resource usage) stays below the file's size.
TEST_F(SessionEndToEnd, APlanFileBeyondWhatTheSystemHoldsIsRefusedUnread) {
    const size_t size = 40u << 20;
    std::string plan = "VORTALINE PLAN\n";
    const std::string remark = "; " + std::string(60, 'x') + "\n";
    while (plan.size() + remark.size() <= size) plan += remark;
    plan.resize(size, '\n');
    write_file(data() / "P0001.DBS", plan);
    plan.clear();
    plan.shrink_to_fit();
    fs::remove(data() / "P0001.SSS");
    const auto r = run("VX-MENU", "ALT-1 ALT-1");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(screen1_message_text().find("\x08" "C:\\VXDATA\\P0001.DBS: " + std::to_string(size) +
                                          " bytes, more than a plan of 800 names needs (at most 16240000)\x08"),
              std::string::npos)
        << screen1_text();
    EXPECT_LE(screen1_widest_row(), 80u) << screen1_text();
    EXPECT_FALSE(fs::exists(home() / "VX.DTA"));
#if !defined(__SANITIZE_ADDRESS__)
    // (under AddressSanitizer its shadow memory alone is several times the plan)
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(static_cast<size_t>(usage.ru_maxrss) * 1024, size / 2) << "peak memory in KiB: " << usage.ru_maxrss;
#endif
}
