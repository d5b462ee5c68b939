// Ctrl-C typed in a real terminal (a tmux pane): in the plan menu, the
// session and the utility menu it ends the system as the plan menu's Alt-0
// does, the launcher going on to its end; in a program that
// waits for a key without taking interrupts it ends that program cleanly.
// Either way the terminal's modes are given back as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"
#include "tests/support/terminal_pane.h"

namespace fs = std::filesystem;

namespace {

using namespace vx::test;

class InterruptsInTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TerminalPane::available()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(install(dir()));
    }
    fs::path dir() const { return tmp_.path() / "inst"; }
    // Runs `program` in the installation; the shell then says how it ended
    // and whether the terminal's modes are those it had before.
    void start(const std::string& program, const std::string& env = "") {
        pane_.start("cd " + shell_quoted(dir().string()) + " && s=$(stty -g) && VX_DRIVE_C=" +
                    shell_quoted((dir() / "C").string()) + " VX_SOUND=off VX_DISPLAY=terminal TERM=xterm-256color " +
                    env + " env -u VX_KEYS -u VX_HANDOFF " + program +
                    "; r=$?; [ \"$(stty -g)\" = \"$s\" ] && m=same || m=changed; echo \"<ended $r modes $m>\"; sleep 60");
    }
    TempDir tmp_;
    TerminalPane pane_;
};

TEST_F(InterruptsInTerminal, CtrlCInThePlanMenuEndsTheSessionAsAltZero) {
    start(shell_quoted((dir() / "vortaline").string()));
    pane_.wait_for("..PLAN select:");
    pane_.keys("C-c");
    const auto r = pane_.wait_for("<ended");
    const std::string all = TerminalPane::joined(r);
    EXPECT_NE(all.find("<ended 0 modes same>"), std::string::npos) << all;
    EXPECT_NE(all.find("(V O R T A L I N E)   OPTIMIZED PLANNING ANALYSIS"), std::string::npos) << all;
    EXPECT_TRUE(fs::exists(dir() / "CONTINUE.BAT"));
    EXPECT_FALSE(fs::exists(dir() / "C" / "VX.ATB")) << "the menu text is deleted as at Alt-0";
}

TEST_F(InterruptsInTerminal, CtrlCInAKeyWaitEndsAProgramThatDoesNotTakeIt) {
    start(shell_quoted(bin_path("prog_interrupt_probe")) + " plain key print");
    pane_.wait_for("PROBE: started plain");
    pane_.keys("C-c");
    const auto r = pane_.wait_for("<ended");
    const std::string all = TerminalPane::joined(r);
    EXPECT_NE(all.find("<ended 130 modes same>"), std::string::npos) << all;
    EXPECT_NE(all.find("VX-TST: interrupted"), std::string::npos) << all;
    EXPECT_EQ(all.find("PROBE: key"), std::string::npos) << "the program went on\n" << all;
}

TEST_F(InterruptsInTerminal, CtrlCUnderTheServicesIsTheAbortAndTheBoxWaitsForAKey) {
    start(shell_quoted(bin_path("prog_interrupt_probe")) + " services key check print");
    pane_.wait_for("PROBE: started services");
    pane_.keys("C-c");
    // the box's last line is drawn after its message
    auto r = pane_.wait_for("Hit any KEY to resume!!");
    std::string all = TerminalPane::joined(r);
    ASSERT_NE(all.find("Operator Request to ABORT"), std::string::npos) << all;
    pane_.keys("Enter");
    // Back in the session program, which shows the abort; a Ctrl-C in its
    // key wait ends the system as Alt-0 in the plan menu would.
    r = pane_.wait_for("..SCENARIO select:");  // the prompt comes after the text
    all = TerminalPane::joined(r);
    ASSERT_NE(all.find("the run was aborted"), std::string::npos) << all;
    pane_.keys("C-c");
    r = pane_.wait_for("<ended");
    all = TerminalPane::joined(r);
    EXPECT_NE(all.find("<ended 0 modes same>"), std::string::npos) << all;
    EXPECT_NE(all.find("(V O R T A L I N E)   OPTIMIZED PLANNING ANALYSIS"), std::string::npos) << all;
}

// In the session (VX-STR) and in the utility menu (VX-UTL) Ctrl-C ends the
// system as the plan menu's Alt-0 does: the closing CONTINUE.BAT, the closing
// line on row 24 under the program's screen, the terminal's modes given back,
// and the launcher's end with status 0.
TEST_F(InterruptsInTerminal, CtrlCInTheSessionOrTheUtilityMenuEndsTheSystemAsAltZero) {
    const struct {
        const char* meaning;
        const char* args;   // of the launcher
        const char* keys;   // from the plan menu into the program, empty for none
        const char* shown;  // the program's prompt, when it waits for a key
    } cases[] = {
        {"the session", "", "M-1", "..SCENARIO select:"},
        {"the utility menu", " /0", "", "..UTILITY select:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meaning);
        pane_.stop();
        fs::remove(dir() / "CONTINUE.BAT");
        start(shell_quoted((dir() / "vortaline").string()) + c.args);
        if (*c.keys != 0) {
            pane_.wait_for("..PLAN select:");
            pane_.keys(c.keys);
        }
        auto r = pane_.wait_for(c.shown);
        ASSERT_NE(TerminalPane::joined(r).find(c.shown), std::string::npos) << TerminalPane::joined(r);
        pane_.keys("C-c");
        r = pane_.wait_for("<ended");
        const std::string all = TerminalPane::joined(r);
        EXPECT_NE(all.find("<ended 0 modes same>"), std::string::npos) << all;
        // The closing line whole, the launcher's and the shell's lines below it.
        const size_t closing = all.find("          DONE WITH  (V O R T A L I N E)   OPTIMIZED PLANNING ANALYSIS\n");
        EXPECT_NE(closing, std::string::npos) << all;
        EXPECT_LT(closing, all.find("<ended 0 modes same>")) << all;
        EXPECT_EQ(all.find("interrupted"), std::string::npos) << all;
        EXPECT_EQ(read_file(dir() / "CONTINUE.BAT"),
                  "echo on\r\nrem          ..............B A C K   T O   D O S ..............\r\n");
    }
}

}  // namespace
