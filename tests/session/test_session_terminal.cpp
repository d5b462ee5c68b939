// The whole workflow in a real terminal (a tmux pane), as a new user meets it:
// the launcher's title screen and plan menu, the demo plan's session, two
// scenarios optimized, the solution and the tableau report, an abort with
// F10, an edit through the return trip, back to the plan menu and the end of
// the system. Each step is checked on the pane's text. Skipped without tmux.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"
#include "tests/support/terminal_pane.h"

namespace fs = std::filesystem;

namespace {

using namespace vx::test;

bool shows(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& r : rows) {
        if (r.find(text) != std::string::npos) return true;
    }
    return false;
}

// Row 1 of the session of plan 1: the title alone, at its column.
const std::string SESSION_ROW_1 = std::string(15, ' ') + "VORTALINE    Application SESSION   P L A N  1";

class SessionInTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TerminalPane::available()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(install(dir()));
        // The planner's editor: a small script that adds a record to the file.
        const fs::path editor = tmp_.path() / "editor.sh";
        write_file(editor, "#!/bin/sh\nprintf '1,4,5,4,0,120 ; more regular hours\\n' >> \"$1\"\n");
        ::chmod(editor.c_str(), 0755);
        pane_.start("cd " + shell_quoted(dir().string()) + " && VX_DISPLAY=terminal TERM=xterm-256color " +
                    "EDITOR=" + shell_quoted(editor.string()) + " env -u VISUAL -u VX_KEYS -u VX_HANDOFF ./vortaline" +
                    "; echo \"<ended $?>\"; sleep 60");
    }
    fs::path dir() const { return tmp_.path() / "inst"; }
    // Waits until the pane shows every text of `texts`; the rows then.
    std::vector<std::string> wait_for_all(const std::vector<std::string>& texts) {
        return pane_.wait_until([&](const std::vector<std::string>& rows) {
            for (const std::string& t : texts) {
                if (!shows(rows, t)) return false;
            }
            return true;
        });
    }
    TempDir tmp_;
    TerminalPane pane_;
};

TEST_F(SessionInTerminal, APlannerGoesThroughTheWholeWorkflow) {
    // The title screen, then (a key ends the wait for its tunes, which a
    // terminal cannot play) the plan menu.
    auto rows = wait_for_all({"V O R T A L I N E", "PROFIT OPTIMIZATION SYSTEM"});
    ASSERT_TRUE(shows(rows, "PROFIT OPTIMIZATION SYSTEM")) << TerminalPane::joined(rows);
    pane_.keys("Enter");
    rows = wait_for_all({"Application DISPATCHER", "plan 1    WORKSHOP", "..PLAN select:"});
    ASSERT_TRUE(shows(rows, "..PLAN select:")) << TerminalPane::joined(rows);

    // Alt-1: the demo plan's session.
    pane_.keys("M-1");
    rows = wait_for_all({"Application SESSION", "PLAN 1   P0001.DBS   WORKSHOP", "P0001-02.DTA", "..SCENARIO select:"});
    ASSERT_TRUE(shows(rows, "..SCENARIO select:")) << TerminalPane::joined(rows);
    EXPECT_TRUE(shows(rows, "1  master plan P0001.DBS      not optimized")) << TerminalPane::joined(rows);

    // Alt-1 optimizes the master plan: the optimizer's message on row 1, the
    // outcome and the objective value in the session.
    pane_.keys("M-1");
    rows = wait_for_all({"..O K A Y! ..optimization yielded an   OPTIMAL  solution..",
                         "scenario 1: OPTIMAL, objective value 3360", "..SCENARIO select:"});
    ASSERT_TRUE(shows(rows, "scenario 1: OPTIMAL, objective value 3360")) << TerminalPane::joined(rows);
    EXPECT_NE(rows[0].find("..O K A Y! ..optimization yielded an   OPTIMAL  solution.."), std::string::npos)
        << TerminalPane::joined(rows);
    EXPECT_TRUE(shows(rows, "1  master plan P0001.DBS      OPTIMAL                         3360"))
        << TerminalPane::joined(rows);

    // Alt-2: scenario 2 the same way.
    pane_.keys("M-2");
    rows = wait_for_all({"scenario 2: OPTIMAL, objective value 3110", "..SCENARIO select:"});
    ASSERT_TRUE(shows(rows, "scenario 2: OPTIMAL, objective value 3110")) << TerminalPane::joined(rows);
    EXPECT_TRUE(shows(rows, "2              P0001-02.DTA   OPTIMAL                         3110"))
        << TerminalPane::joined(rows);

    // F3: the solution in screen 3; F4: the tableau report in screen 4.
    pane_.keys("F3");
    rows = wait_for_all({"R A W   S O L U T I O N", "scenario no:  2"});
    EXPECT_TRUE(shows(rows, "R A W   S O L U T I O N")) << TerminalPane::joined(rows);
    pane_.keys("F4");
    rows = wait_for_all({"M A T R I X   (T A B L E A U)", "updated master"});
    EXPECT_TRUE(shows(rows, "M A T R I X   (T A B L E A U)")) << TerminalPane::joined(rows);
    pane_.keys("F1");
    rows = pane_.wait_for("..SCENARIO select:");

    // F10 during a run (typed with the Alt-3 that starts it, so that it waits
    // for the generator's first check point): the abort box; a key brings the
    // session back.
    pane_.keys("M-3 F10");
    rows = wait_for_all({"Operator Request to ABORT", "Hit any KEY to resume!!"});
    ASSERT_TRUE(shows(rows, "Operator Request to ABORT")) << TerminalPane::joined(rows);
    pane_.keys("Enter");
    rows = wait_for_all({"scenario 3: the run was aborted (F9 shows its message)", "..SCENARIO select:"});
    ASSERT_TRUE(shows(rows, "scenario 3: the run was aborted")) << TerminalPane::joined(rows);
    // Row 1 is the session's title again, whole: nothing of the optimizer's
    // message of the run before stays beside it.
    EXPECT_EQ(rows[0].find("O K A Y"), std::string::npos) << TerminalPane::joined(rows);
    EXPECT_EQ(rows[0].find(SESSION_ROW_1), 0u) << TerminalPane::joined(rows);

    // Alt-E: the editor (the script) changes scenario 3's file; the session
    // comes back through the return trip with the file checked.
    pane_.keys("M-e");
    rows = wait_for_all({"scenario 3: P0001-03.DTA edited: 2 data records read well", "..SCENARIO select:"});
    ASSERT_TRUE(shows(rows, "P0001-03.DTA edited: 2 data records read well")) << TerminalPane::joined(rows);
    EXPECT_EQ(rows[0].find(SESSION_ROW_1), 0u) << TerminalPane::joined(rows);
    EXPECT_NE(read_file(dir() / "C" / "VXDATA" / "P0001-03.DTA").find("1,4,5,4,0,120 ; more regular hours"),
              std::string::npos);

    // Alt-0: back to the plan menu (through the title screen again); Alt-0
    // there ends the system with the closing line.
    pane_.keys("M-0");
    rows = wait_for_all({"PROFIT OPTIMIZATION SYSTEM"});
    ASSERT_TRUE(shows(rows, "PROFIT OPTIMIZATION SYSTEM")) << TerminalPane::joined(rows);
    pane_.keys("Enter");
    rows = wait_for_all({"Application DISPATCHER", "..PLAN select:"});
    ASSERT_TRUE(shows(rows, "..PLAN select:")) << TerminalPane::joined(rows);
    pane_.keys("M-0");
    rows = wait_for_all({"DONE WITH  (V O R T A L I N E)   OPTIMIZED PLANNING ANALYSIS", "<ended 0>"});
    EXPECT_TRUE(shows(rows, "DONE WITH  (V O R T A L I N E)   OPTIMIZED PLANNING ANALYSIS"))
        << TerminalPane::joined(rows);
    EXPECT_TRUE(shows(rows, "<ended 0>")) << TerminalPane::joined(rows);
}

// The utility menu after a session that ended with the closing line: its
// screen 1 has its own title and no closing line left on row 24.
TEST_F(SessionInTerminal, TheUtilityMenuAfterTheEndOfASessionDrawsItsOwnRows) {
    wait_for_all({"PROFIT OPTIMIZATION SYSTEM"});
    pane_.keys("Enter");
    wait_for_all({"..PLAN select:"});
    pane_.keys("M-0");
    auto rows = wait_for_all({"DONE WITH  (V O R T A L I N E)   OPTIMIZED PLANNING ANALYSIS", "<ended 0>"});
    ASSERT_TRUE(shows(rows, "<ended 0>")) << TerminalPane::joined(rows);
    pane_.stop();
    TerminalPane utility;
    utility.start("cd " + shell_quoted(dir().string()) + " && VX_DISPLAY=terminal TERM=xterm-256color " +
                  "env -u VX_KEYS -u VX_HANDOFF ./vortaline /0; echo \"<ended $?>\"; sleep 60");
    utility.wait_for("PROFIT OPTIMIZATION SYSTEM");
    utility.keys("Enter");
    rows = utility.wait_until([](const std::vector<std::string>& now) {
        return shows(now, "UTILITY OPERATIONS") && shows(now, "..UTILITY select:");
    });
    ASSERT_TRUE(shows(rows, "..UTILITY select:")) << TerminalPane::joined(rows);
    EXPECT_EQ(rows[0].find(std::string(15, ' ') + "VORTALINE    UTILITY  Operations   M E N U"), 0u)
        << TerminalPane::joined(rows);
    EXPECT_EQ(rows[23].find_first_not_of(' '), std::string::npos) << TerminalPane::joined(rows);
}

}  // namespace
