// The terminal backend in a real terminal: a tmux pane of 80 x 25 runs a
// shell that starts prog_box_screen and then reads a line. The pane must show
// the box in the right cells, deliver the keys tmux sends as PC keys, never
// switch to the alternate screen, and be back to normal afterwards (same
// modes, echo, the last rows still on the screen), also after Ctrl-C.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/terminal.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

const char* const TMUX = "/usr/bin/tmux";

std::u32string decode_utf8(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        out += cp;
        i += n;
    }
    return out;
}

// One tmux server of our own (its socket in the test's directory), with one pane.
class Pane {
public:
    Pane(const fs::path& dir, const std::string& command, int columns = 80, int rows = 25) : dir_(dir) {
        socket_ = (dir / ("tmux-" + std::to_string(++count_))).string();  // removed with the directory
        const auto r = tmux({"new-session", "-d", "-s", "t", "-x", std::to_string(columns), "-y",
                             std::to_string(rows), command},
                            false);  // the server it starts keeps its output open
        started_ = !r.timed_out && r.exit_status == 0;
        if (started_) tmux({"set-option", "-g", "status", "off"});
    }
    ~Pane() { tmux({"kill-server"}, false); }
    bool started() const { return started_; }

    test::ChildResult tmux(std::vector<std::string> args, bool capture = true) const {
        args.insert(args.begin(), {"-S", socket_, "-f", "/dev/null"});
        test::Child child;
        child.program = TMUX;
        child.args = args;
        child.env = {{"LANG", "C.UTF-8"}};
        child.unset = {"TMUX"};
        child.cwd = dir_;
        child.time_limit = 10;
        child.output = capture ? test::Output::capture : test::Output::discard;
        return test::run_child(child);
    }
    // The pane's rows, 1 to 25, as characters.
    std::vector<std::u32string> rows() const {
        const auto r = tmux({"capture-pane", "-p", "-t", "t"});
        std::vector<std::u32string> lines(1);
        for (char32_t c : decode_utf8(r.out)) {
            if (c == U'\n')
                lines.emplace_back();
            else
                lines.back() += c;
        }
        return lines;
    }
    // The character at row r, column c (from 1); blank beyond the line.
    static char32_t at(const std::vector<std::u32string>& rows, int r, int c) {
        if (r < 1 || r > static_cast<int>(rows.size())) return U' ';
        const auto& line = rows[static_cast<size_t>(r - 1)];
        return c >= 1 && c <= static_cast<int>(line.size()) ? line[static_cast<size_t>(c - 1)] : U' ';
    }
    static std::u32string text(const std::vector<std::u32string>& rows, int r, int c, size_t n) {
        std::u32string s;
        for (size_t i = 0; i < n; ++i) s += at(rows, r, c + static_cast<int>(i));
        return s;
    }
    std::string format(const std::string& f) const {
        auto out = tmux({"display-message", "-p", "-t", "t", f}).out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    void keys(std::vector<std::string> k) const {
        k.insert(k.begin(), {"send-keys", "-t", "t"});
        tmux(k);
    }
    // Polls until `done` holds; false after a minute (a loaded machine only
    // makes the wait longer).
    static bool wait_for(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    }

private:
    fs::path dir_;
    std::string socket_;
    bool started_ = false;
    static inline int count_ = 0;
};

class TerminalPane : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(TMUX, X_OK) != 0) GTEST_SKIP() << "tmux is not on this machine";
        std::string output;
        ASSERT_TRUE(test::install(dir / "inst", {}, &output)) << output;
    }
    // The shell of the pane: modes before, the program, modes after, then a
    // line read with the terminal's own echo.
    // `interrupt` is the shell's trap of SIGINT: a command, or "" to ignore it
    // (a program started so inherits the signal ignored).
    std::string shell_command(const std::string& interrupt = "echo interrupted") const {
        const std::string d = dir.path().string();
        return "env VX_DRIVE_C=" + d + "/inst/C VX_DISPLAY=terminal VX_SOUND=off LANG=C.UTF-8 sh -c '"
               "cd " + d + "; trap \"" + interrupt + "\" INT; stty -g > before; " +
               test::bin_path("prog_box_screen") + " keys; echo $? > status; stty -g > after; "
               "printf \"READY> \"; read line; echo \"GOT:$line\" > got; sleep 60'";
    }
    std::string file(const char* name) const { return test::read_file(dir.path() / name); }
    bool has(const char* name) const { return fs::exists(dir.path() / name) && !file(name).empty(); }

    static bool box_drawn(const std::vector<std::u32string>& rows) {
        return Pane::text(rows, 8, 20, 24) == U"Plan VORTALINE ready ▓►◄";
    }
    static void expect_box(const std::vector<std::u32string>& rows) {
        EXPECT_EQ(Pane::at(rows, 5, 10), U'╔');
        EXPECT_EQ(Pane::at(rows, 5, 60), U'╗');
        EXPECT_EQ(Pane::at(rows, 11, 10), U'╚');
        EXPECT_EQ(Pane::at(rows, 11, 60), U'╝');
        EXPECT_EQ(Pane::text(rows, 5, 11, 49), std::u32string(49, U'═'));
        EXPECT_EQ(Pane::text(rows, 11, 11, 49), std::u32string(49, U'═'));
        for (int r = 6; r <= 10; ++r) {
            EXPECT_EQ(Pane::at(rows, r, 10), U'║') << "row " << r;
            EXPECT_EQ(Pane::at(rows, r, 60), U'║') << "row " << r;
        }
        EXPECT_EQ(Pane::at(rows, 5, 9), U' ');
        EXPECT_EQ(Pane::at(rows, 5, 61), U' ');
        EXPECT_TRUE(box_drawn(rows)) << "row 8 from column 20";
        EXPECT_EQ(Pane::text(rows, 24, 1, 22), U"closing line on row 24");
    }

    test::TempDir dir;
};

TEST_F(TerminalPane, ShowsTheBoxTakesTheKeysAndGivesTheTerminalBack) {
    Pane pane(dir.path(), shell_command());
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(Pane::wait_for([&] { return box_drawn(pane.rows()); })) << "the box never appeared:\n"
                                                                         << pane.tmux({"capture-pane", "-p", "-t", "t"}).out;
    expect_box(pane.rows());
    // the colours: blue background (1), grey text (7), yellow highlight (14)
    const std::string coloured = pane.tmux({"capture-pane", "-e", "-p", "-t", "t"}).out;
    EXPECT_NE(coloured.find("\x1b[44m"), std::string::npos);
    EXPECT_NE(coloured.find("\x1b[37mPlan \x1b[93mVORTALINE\x1b[37m ready"), std::string::npos) << coloured;
    EXPECT_EQ(pane.format("#{alternate_on}"), "0");
    EXPECT_EQ(pane.format("#{cursor_flag}"), "0");  // hidden while the program runs

    pane.keys({"F1", "F10", "Up", "Down", "Left", "Right", "Home", "End", "PPage", "NPage", "M-1", "M-9", "M-h",
               "Enter", "x", "M-0"});
    ASSERT_TRUE(Pane::wait_for([&] { return has("status"); })) << "the program did not end";
    EXPECT_EQ(file("keys"),
              "59 0\n68 0\n72 0\n80 0\n75 0\n77 0\n71 0\n79 0\n73 0\n81 0\n120 0\n128 0\n35 0\n28 13\n45 120\n129 0\n");
    EXPECT_EQ(file("status"), "0\n");
    ASSERT_TRUE(Pane::wait_for([&] { return has("after"); }));
    EXPECT_EQ(file("after"), file("before")) << "the terminal modes were not restored";

    // the shell goes on with its own echo on the row below the last one the
    // program wrote (its closing line on row 24), never over it
    ASSERT_TRUE(Pane::wait_for([&] { return Pane::text(pane.rows(), 25, 1, 7) == U"READY> "; }))
        << pane.tmux({"capture-pane", "-p", "-t", "t"}).out;
    EXPECT_EQ(pane.format("#{cursor_flag}"), "1");
    pane.keys({"hello"});
    ASSERT_TRUE(Pane::wait_for([&] { return Pane::text(pane.rows(), 25, 1, 12) == U"READY> hello"; }));
    expect_box(pane.rows());  // nothing was cleared or switched away
    pane.keys({"Enter"});
    ASSERT_TRUE(Pane::wait_for([&] { return has("got"); }));
    EXPECT_EQ(file("got"), "GOT:hello\n");
}

TEST_F(TerminalPane, CtrlCRestoresTheTerminalBeforeTheProgramDies) {
    Pane pane(dir.path(), shell_command());
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(Pane::wait_for([&] { return box_drawn(pane.rows()); }));
    pane.keys({"C-c"});
    ASSERT_TRUE(Pane::wait_for([&] { return has("after"); })) << "the program did not end";
    EXPECT_EQ(file("status"), "130\n");  // ended by SIGINT itself
    EXPECT_EQ(file("after"), file("before"));
    ASSERT_TRUE(Pane::wait_for([&] { return pane.format("#{cursor_flag}") == "1"; }));
    pane.keys({"typed", "Enter"});
    ASSERT_TRUE(Pane::wait_for([&] { return has("got"); }));
    EXPECT_EQ(file("got"), "GOT:typed\n");
}

// A program started with Ctrl-C ignored goes on as if nothing happened: the
// terminal stays in the program's modes and the keys after it still come one
// by one (given back to the line discipline they would wait for a line end).
TEST_F(TerminalPane, AnIgnoredCtrlCLeavesTheProgramItsTerminal) {
    Pane pane(dir.path(), shell_command(""));
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(Pane::wait_for([&] { return box_drawn(pane.rows()); }));
    pane.keys({"C-c"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the signal is dealt with before the next keys
    EXPECT_EQ(pane.format("#{cursor_flag}"), "0");  // still hidden: nothing was given back
    pane.keys({"F1", "M-0"});
    ASSERT_TRUE(Pane::wait_for([&] { return has("after"); })) << "the keys after Ctrl-C never arrived";
    EXPECT_EQ(file("keys"), "59 0\n129 0\n");
    EXPECT_EQ(file("status"), "0\n");
    EXPECT_EQ(file("after"), file("before"));
}

// Ctrl-Z gives the terminal back while the program is stopped; whatever the
// shell shows meanwhile is painted over when it goes on: the whole screen is
// drawn again, not only the cells the program changed. (The pane's process
// group has no parent group in its session, so the kernel drops the stop
// itself; the program's handler runs all the same, as on a real stop and
// return.)
TEST_F(TerminalPane, AfterAStopTheProgramDrawsItsWholeScreenAgain) {
    Pane pane(dir.path(), shell_command());
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(Pane::wait_for([&] { return box_drawn(pane.rows()); }));
    {
        // what the shell would print while the program is stopped: here, a cleared screen
        std::ofstream tty(pane.format("#{pane_tty}"));
        tty << "\x1b[H\x1b[2Jstopped" << std::flush;
    }
    ASSERT_TRUE(Pane::wait_for([&] { return Pane::text(pane.rows(), 1, 1, 7) == U"stopped"; }));
    pane.keys({"C-z"});
    ASSERT_TRUE(Pane::wait_for([&] { return box_drawn(pane.rows()); })) << "not drawn again after the stop:\n"
                                                                         << pane.tmux({"capture-pane", "-p", "-t", "t"}).out;
    expect_box(pane.rows());
    EXPECT_EQ(pane.format("#{cursor_flag}"), "0");
    pane.keys({"M-0"});
    ASSERT_TRUE(Pane::wait_for([&] { return has("after"); }));
    EXPECT_EQ(file("keys"), "129 0\n");
    EXPECT_EQ(file("status"), "0\n");
    EXPECT_EQ(file("after"), file("before"));
}

// A window smaller than 80 x 25 gets a notice, whole in its width; the keys
// typed meanwhile wait (the Alt-0 among them would end the program unseen)
// and act, in their order, once the window is large enough and the box is
// drawn again.
TEST_F(TerminalPane, ASmallWindowGetsANoticeAndTheKeysWaitUntilTheBoxComesBack) {
    const struct {
        int columns, rows;
        std::vector<std::u32string> notice;  // its rows from row 1
    } cases[] = {
        {60, 20, {U"VORTALINE needs a window of 80 x 25; this one is 60 x 20.", U"Please enlarge it."}},
        {70, 22, {U"VORTALINE needs a window of 80 x 25; this one is 70 x 22. Please", U"enlarge it."}},
        {20, 10, {U"VORTALINE needs a", U"window of 80 x 25;", U"this one is 20 x 10.", U"Please enlarge it."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        fs::remove(dir.path() / "status");
        fs::remove(dir.path() / "keys");
        Pane pane(dir.path(), shell_command(), c.columns, c.rows);
        ASSERT_TRUE(pane.started());
        const auto notice_shown = [&] {
            const auto rows = pane.rows();
            for (size_t i = 0; i < c.notice.size(); ++i) {
                if (Pane::text(rows, static_cast<int>(i) + 1, 1, static_cast<size_t>(c.columns)) !=
                    c.notice[i] + std::u32string(static_cast<size_t>(c.columns) - c.notice[i].size(), U' '))
                    return false;
            }
            return true;
        };
        ASSERT_TRUE(Pane::wait_for(notice_shown)) << pane.tmux({"capture-pane", "-p", "-t", "t"}).out;
        EXPECT_FALSE(box_drawn(pane.rows()));
        pane.keys({"F1", "x", "M-0"});
        pane.tmux({"resize-window", "-t", "t", "-x", "80", "-y", "25"});
        ASSERT_TRUE(Pane::wait_for([&] { return has("status"); })) << "the program did not end";
        // The box was drawn before the keys were taken, and stays.
        EXPECT_TRUE(box_drawn(pane.rows())) << pane.tmux({"capture-pane", "-p", "-t", "t"}).out;
        EXPECT_EQ(file("keys"), "59 0\n45 120\n129 0\n");
        EXPECT_EQ(file("status"), "0\n");
    }
}

// The notice fits every window down to 20 columns: the whole text while it
// fits, a shorter one, then what the rows hold.
TEST(TerminalNotice, FitsTheWindowInWidthAndRows) {
    const struct {
        int rows, columns;
        const char* text;  // the lines joined by blanks
    } cases[] = {
        {24, 79, "VORTALINE needs a window of 80 x 25; this one is 79 x 24. Please enlarge it."},
        {20, 60, "VORTALINE needs a window of 80 x 25; this one is 60 x 20. Please enlarge it."},
        {22, 70, "VORTALINE needs a window of 80 x 25; this one is 70 x 22. Please enlarge it."},
        {4, 20, "VORTALINE needs a window of 80 x 25; this one is 20 x 4. Please enlarge it."},
        {3, 20, "VORTALINE needs 80 x 25, this is 20 x 3: please enlarge it."},
        {2, 20, "VORTALINE: enlarge to 80 x 25"},
        {1, 20, "VORTALINE: enlarge"},
        {1, 5, "VORTA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        const std::vector<std::string> lines = terminal_notice_lines(c.rows, c.columns);
        ASSERT_FALSE(lines.empty());
        EXPECT_LE(lines.size(), static_cast<size_t>(c.rows));
        std::string joined;
        for (const std::string& l : lines) {
            EXPECT_LE(l.size(), static_cast<size_t>(c.columns)) << l;
            joined += (joined.empty() ? "" : " ") + l;
        }
        EXPECT_EQ(joined, c.text);
    }
}

TEST_F(TerminalPane, AHandOffGivesTheTerminalBackAndTheNextProgramReadsTheKeysLeft) {
    const std::string d = dir.path().string();
    Pane pane(dir.path(), "env VX_DISPLAY=terminal VX_SOUND=off sh -c 'cd " + d +
                            "; stty -g > before; printf \"WAITING\"; " + test::bin_path("prog_io_probe") +
                            " relay 2 > keys; stty -g > after; sleep 60'");
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(Pane::wait_for([&] { return Pane::text(pane.rows(), 1, 1, 7) == U"WAITING"; }));
    pane.keys({"F2", "F3", "F4", "M-0"});
    ASSERT_TRUE(Pane::wait_for([&] { return has("after"); })) << "the programs did not end";
    EXPECT_EQ(file("keys"), "relay: 60 0\nrelay: 61 0\nscript: (none)\nkeys: 62 0\nkeys: 129 0\n");
    EXPECT_EQ(file("after"), file("before"));
}

}  // namespace
}  // namespace vx
