// The launcher's host side end to end: a program of the session killed by a
// signal leaves a usable terminal and a line that says how it ended; the
// key-script file lives inside the installation and never outlives the
// launcher.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/dispatcher/dispatcher_support.h"
#include "tests/support/files.h"
#include "tests/support/install.h"
#include "tests/support/terminal_pane.h"

namespace {

namespace fs = std::filesystem;
using vx::test::shell_quoted;
using vx::test::TerminalPane;

// The live processes named `name` whose current directory is `dir`.
std::vector<pid_t> programs_in(const fs::path& dir, const std::string& name) {
    std::vector<pid_t> found;
    const fs::path root = fs::canonical(dir);
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream comm(it->path() / "comm");
        std::string command;
        std::getline(comm, command);
        std::error_code link_ec;
        if (command == name && fs::read_symlink(it->path() / "cwd", link_ec) == root && !link_ec)
            found.push_back(static_cast<pid_t>(std::stol(pid)));
    }
    return found;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// The signals a program of the session may die of: each leaves the
// terminal's modes as they were before the session, and names the program.
TEST(LauncherTerminal, AProgramKilledByASignalLeavesTheTerminalsModesRestored) {
    if (!TerminalPane::available()) GTEST_SKIP() << "tmux is not installed";
    struct SignalCase {
        const char* meaning;
        int signal;
        const char* line;
    };
    const SignalCase cases[] = {
        {"kill -9", SIGKILL, "VX-MENU ended by signal 9 (Killed)"},
        {"a segmentation fault", SIGSEGV, "VX-MENU ended by signal 11 (Segmentation fault)"},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.meaning);
        vx::test::TempDir tmp;
        const fs::path dir = tmp.path() / "inst";
        ASSERT_TRUE(vx::test::install(dir));
        TerminalPane pane;
        pane.start("cd " + shell_quoted(dir.string()) +
                   " && stty -g > modes-before && VX_SOUND=off VX_DISPLAY=terminal TERM=xterm-256color "
                   // a sanitizer build would take the segmentation fault itself and abort
                   "ASAN_OPTIONS=detect_leaks=0:handle_segv=0 "
                   "env -u VX_KEYS -u VX_HANDOFF ./vortaline; stty -g > modes-after; echo '<ended>'; sleep 60");
        // The title screen is up: VX-MENU has the terminal in its own modes.
        const auto drawn = [](const std::vector<std::string>& now) {
            for (const std::string& row : now)
                if (row.find_first_not_of(' ') != std::string::npos) return true;
            return false;
        };
        const auto screen = pane.wait_until(drawn);
        ASSERT_TRUE(drawn(screen)) << "the suite's screen never came up";
        const std::vector<pid_t> menu = programs_in(dir, "VX-MENU");
        ASSERT_EQ(menu.size(), 1u);
        ASSERT_EQ(kill(menu.front(), c.signal), 0);
        const auto rows = pane.wait_for("<ended>");
        const std::string shown = TerminalPane::joined(rows);
        EXPECT_NE(shown.find(c.line), std::string::npos) << shown;
        for (const std::string& row : screen) {
            if (row.find_first_not_of(' ') != std::string::npos) {
                EXPECT_EQ(shown.find(row), std::string::npos) << "the suite's screen is still up\n" << shown;
            }
        }
        const std::string before = trimmed(vx::test::read_file(dir / "modes-before"));
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(trimmed(vx::test::read_file(dir / "modes-after")), before);
    }
}

// The key-script file of a scripted session: never in TMPDIR, not left in
// the installation when the session ends; what a killed launcher left there
// (a file, or a link planted in its place) is removed at the next start
// without touching what a link points at.
TEST(LauncherKeyScript, TheFileStaysInsideTheInstallationAndIsRemovedAtTheEnd) {
    vx::test::TempDir tmp;
    const fs::path dir = tmp.path() / "inst";
    const fs::path tmpdir = tmp.path() / "tmpdir";
    fs::create_directories(tmpdir);
    ASSERT_TRUE(vx::test::install(dir));
    const fs::path outside = tmp.path() / "precious";
    vx::test::write_file(outside, "the planner's own file\n");
    vx::test::write_file(dir / "VX-KEYS-left1", "ALT-0");       // a killed launcher's file
    fs::create_symlink(outside, dir / "VX-KEYS-left2");         // a link planted in its place
    const auto r = vx::test::run_child(vx::test::session_program(
        dir, (dir / "vortaline").string(), {},
        {{"VX_DISPLAY", "none"}, {"VX_SOUND", "off"}, {"VX_KEYS", "ALT-0"}, {"TMPDIR", tmpdir.string()}}));
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "rem          ..............B A C K   T O   D O S ..............\n");
    EXPECT_TRUE(fs::is_empty(tmpdir)) << "the launcher wrote into TMPDIR";
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string().rfind("VX-KEYS-", 0), 0u) << e.path() << " stays";
    EXPECT_EQ(vx::test::read_file(outside), "the planner's own file\n");
}

}  // namespace
