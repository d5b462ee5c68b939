// VX-OPT in a real terminal (an 80 x 25 tmux pane): with two objective rows
// it asks on screen 1, the planner types the answer as a terminal sends it,
// and the run goes on to its final message and the program after it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/handoff.h"
#include "common/runstate.h"
#include "tests/optimizer/lp_model.h"
#include "tests/support/files.h"
#include "tests/support/install.h"
#include "tests/support/terminal_pane.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

bool shows(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& row : rows) {
        if (row.find(text) != std::string::npos) return true;
    }
    return false;
}

TEST(OptimizerInTerminal, TheObjectiveDialogTakesTheTypedAnswer) {
    if (!test::TerminalPane::available()) GTEST_SKIP() << "tmux is not installed";
    test::TempDir tmp("opt-term");
    const fs::path dir = tmp / "inst";
    ASSERT_TRUE(test::install(dir));
    test::put_program(dir, "prog_opt_recorder", "VX-PS4");
    ::setenv("VX_DRIVE_C", (dir / "C").c_str(), 1);

    run = RunState{};
    test::set_session_fields(run);
    test::install_model(test::two_objective_model(), test::RunOptions{});
    test::write_bytes(dir / "C" / "VX.HND", encode_run_state(run));

    const std::string command = "cd " + test::shell_quoted(dir.string()) +
                                " && VX_DRIVE_C=" + test::shell_quoted((dir / "C").string()) +
                                " VX_HANDOFF=" + test::shell_quoted((dir / "C" / "VX.HND").string()) +
                                " VX_SOUND=off VX_DISPLAY=terminal TERM=xterm-256color env -u VX_KEYS " +
                                test::shell_quoted(test::bin_path("VX-OPT")) + "; echo '<ended>'; sleep 60";
    test::TerminalPane pane;
    pane.start(command);
    std::vector<std::string> rows = pane.wait_for("Obj.Function: = PROFIT");
    ASSERT_TRUE(shows(rows, "Obj.Function: = PROFIT")) << test::TerminalPane::joined(rows);
    EXPECT_TRUE(shows(rows, "MULTIPLE Objective Functions DETECTED!, please select."))
        << test::TerminalPane::joined(rows);
    pane.keys("n o Enter");  // PROFIT refused: COST is asked next
    rows = pane.wait_for("Obj.Function: = COST");
    ASSERT_TRUE(shows(rows, "Obj.Function: = COST")) << test::TerminalPane::joined(rows);
    pane.keys("Y e s Enter");
    rows = pane.wait_for("<ended>");
    ASSERT_TRUE(shows(rows, "<ended>")) << test::TerminalPane::joined(rows);
    std::string text;
    for (const std::string& row : rows) text += row;
    EXPECT_NE(text.find("objective_row=2"), std::string::npos) << test::TerminalPane::joined(rows);
}

}  // namespace
}  // namespace vx
