// VX-GEN in a real terminal (an 80 x 25 tmux pane): an aborted run shows its
// box with the message and waits for a key, which the planner presses as a
// terminal sends it; then the session program takes over.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/handoff.h"
#include "common/runstate.h"
#include "tests/support/files.h"
#include "tests/support/install.h"
#include "tests/support/terminal_pane.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

TEST(GeneratorInTerminal, AnAbortShowsItsBoxAndWaitsForAKey) {
    if (!test::TerminalPane::available()) GTEST_SKIP() << "tmux is not installed";
    test::TempDir tmp("gen-term");
    const fs::path dir = tmp / "inst";
    ASSERT_TRUE(test::install(dir));
    // The session program only records the hand-over.
    test::put_program(dir, "prog_hand_over_recorder", "VX-STR");

    // Scenario 2 of plan 7, which has no master plan.
    RunState s;
    s.display_kind = 2;
    s.home_drive = 2;
    s.screen_count = 8;
    s.service_capacity = 64;
    s.plan_number = 7;
    s.scenario_number = 2;
    s.master_plan_name = "P0007-01";
    s.scenario_name = "P0007-02";
    s.data_path = "C:\\VXDATA\\";
    s.home_path = "C:\\";
    for (int k = 0; k <= 10; ++k) {
        s.screen_colour[k] = 0x17;
        s.screen_highlight[k] = 0x1E;
    }
    s.session_mode = 1;
    s.current_screen = 1;
    s.name_capacity = 800;
    s.name_top = 801;
    s.name_table[0] = "..none..";
    s.row_count = 1;
    s.col_count = 1;
    s.name_table[800] = "cap";
    s.name_table[1] = "#1";
    test::write_bytes(dir / "C" / "VX.HND", encode_run_state(s));
    test::write_file(dir / "C" / "VX.DTA", "1,6,1,3,\"cap\",1,0,1\r\n");

    const std::string command = "cd " + test::shell_quoted(dir.string()) +
                                " && VX_DRIVE_C=" + test::shell_quoted((dir / "C").string()) +
                                " VX_HANDOFF=" + test::shell_quoted((dir / "C" / "VX.HND").string()) +
                                " VX_SOUND=off VX_DISPLAY=terminal TERM=xterm-256color env -u VX_KEYS " +
                                test::shell_quoted(test::bin_path("VX-GEN")) + "; echo '<ended>'; sleep 60";
    test::TerminalPane pane;
    pane.start(command);
    const auto shows = [](const std::vector<std::string>& rows, const std::string& text) {
        for (const std::string& row : rows) {
            if (row.find(text) != std::string::npos) return true;
        }
        return false;
    };
    std::vector<std::string> rows = pane.wait_until([&](const std::vector<std::string>& now) {
        return shows(now, "ERROR, Equation SETUP, master PLAN not yet OPTIMIZED!") &&
               shows(now, "Hit any KEY to resume!!");
    });
    ASSERT_TRUE(shows(rows, "Hit any KEY to resume!!")) << test::TerminalPane::joined(rows);
    EXPECT_FALSE(shows(pane.rows(), "VX-STR:")) << test::TerminalPane::joined(pane.rows());  // it waits for the key
    pane.keys("Enter");
    rows = pane.wait_for("<ended>");
    ASSERT_TRUE(shows(rows, "<ended>")) << test::TerminalPane::joined(rows);
    // The session program's line, wherever the pane wrapped it.
    std::string text;
    for (const std::string& row : rows) text += row;
    EXPECT_NE(text.find("VX-STR: handoff_code=0 handoff_arg=0 return_flag=99 session_mode=1"), std::string::npos)
        << test::TerminalPane::joined(rows);
}

}  // namespace
}  // namespace vx
