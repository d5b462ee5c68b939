// VX-MENU in a real terminal: an 80 x 25 tmux pane, keys sent as a terminal
// sends them, the pane's text read back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"
#include "tests/support/terminal_pane.h"

namespace fs = std::filesystem;

namespace {

using std::filesystem::path;

using vx::test::shell_quoted;
using vx::test::TerminalPane;

// One tmux pane of its own per test, 80 x 25.
class MenuInTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TerminalPane::available()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(vx::test::install(dir()));
    }
    // Starts VX-MENU (with `args`) in the installation; the pane stays after it ends.
    void start(const std::string& args = "") {
        const std::string cmd = "cd " + shell_quoted(dir().string()) + " && VX_DRIVE_C=" +
                                shell_quoted((dir() / "C").string()) + " VX_SOUND=off VX_DISPLAY=terminal TERM=xterm-256color env -u VX_KEYS -u VX_HANDOFF " +
                                shell_quoted(vx::test::bin_path("VX-MENU")) + " " + args + "; echo '<ended>'; sleep 60";
        pane_.start(cmd);
    }
    // Starts the installation's own launcher, `vortaline`, with the sound a
    // terminal has by default (the bell: tunes silent but taking their time).
    void start_launcher() {
        const std::string cmd = "cd " + shell_quoted(dir().string()) +
                                " && VX_SOUND=bell VX_DISPLAY=terminal TERM=xterm-256color env -u VX_KEYS -u VX_HANDOFF "
                                "./vortaline; echo '<ended>'; sleep 60";
        pane_.start(cmd);
    }
    void keys(const std::string& k) { pane_.keys(k); }
    std::vector<std::string> rows() { return pane_.rows(); }
    template <class Done>
    std::vector<std::string> wait_until(Done done) {
        return pane_.wait_until(done);
    }
    // Waits until the pane shows `text`.
    std::vector<std::string> wait_for(const std::string& text) { return pane_.wait_for(text); }
    // Waits until the pane shows `text` and its frame line (row 25) reads
    // `frame`: a screen is drawn before its frame line is written.
    std::vector<std::string> wait_for(const std::string& text, const std::string& frame) {
        return wait_until([&](const std::vector<std::string>& now) {
            std::string last = now[24];
            while (!last.empty() && last.back() == ' ') last.pop_back();
            if (last != frame) return false;
            for (const std::string& r : now) {
                if (r.find(text) != std::string::npos) return true;
            }
            return false;
        });
    }
    static std::string joined(const std::vector<std::string>& rows) { return TerminalPane::joined(rows); }
    path dir() const { return tmp_.path() / "inst"; }

    vx::test::TempDir tmp_;
    TerminalPane pane_;
};

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

struct FatalCase {
    const char* meaning;
    void (*damage)(const path& dir);
    const char* message;
};

TEST_F(MenuInTerminal, FatalMessagesStandAloneOnTheFirstLine) {
    const FatalCase cases[] = {
        {"no service image", [](const path& d) { fs::remove(d / "C" / "VXSVC.IMG"); },
         "..VORTALINEs  CONFIG.SYS  ..not ACTIVATED!!"},
        {"a wrong check byte",
         [](const path& d) {
             std::string image = vx::test::read_file(d / "C" / "VXSVC.IMG");
             image[0x200] = 0;
             vx::test::write_file(d / "C" / "VXSVC.IMG", image);
         },
         "..VORTALINEs  CONFIG.SYS  ..not ACTIVATED!!"},
        {"no environment file", [](const path& d) { fs::remove(d / "VX-ENV.CON"); },
         "..VORTALINEs  VX-ENV.CON  ..not FOUND!!"},
    };
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.meaning);
        pane_.stop();
        fs::remove_all(dir());
        ASSERT_TRUE(vx::test::install(dir()));
        c.damage(dir());
        start();
        const auto r = wait_for("<ended>");
        EXPECT_EQ(rtrim(r[0]), std::string(15, ' ') + c.message) << joined(r);
        // Nothing else on the console but the shell's own end marker.
        for (size_t i = 1; i < r.size(); ++i) {
            if (r[i].find("<ended>") != std::string::npos) continue;
            EXPECT_EQ(rtrim(r[i]), "") << "row " << i + 1 << "\n" << joined(r);
        }
    }
}

// The characters of a pane row from column `column` (from 1), `count` of them.
std::string columns(const std::string& row, int column, int count) {
    std::vector<std::string> chars;
    for (size_t i = 0; i < row.size();) {
        const unsigned char lead = static_cast<unsigned char>(row[i]);
        const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        chars.push_back(row.substr(i, len));
        i += len;
    }
    std::string out;
    for (int c = column; c < column + count; ++c) out += c - 1 < static_cast<int>(chars.size()) ? chars[c - 1] : " ";
    return out;
}

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST_F(MenuInTerminal, TheTitleScreenShowsItsTextsLogoAndFrame) {
    // Without a plan table the dispatcher hands over at once: a session
    // program that only waits keeps the title screen on the terminal.
    fs::remove(dir() / "C" / "VXDATA" / "VX-TBL");
    vx::test::write_file(dir() / "VX-STR", "#!/bin/sh\nsleep 60\n");
    fs::permissions(dir() / "VX-STR", fs::perms::owner_all);
    start();
    // The frame is drawn last: wait for its bottom right corner too.
    const auto r = wait_until([](const std::vector<std::string>& now) {
        bool subtitle = false;
        for (const std::string& row : now) subtitle = subtitle || row.find("PROFIT OPTIMIZATION SYSTEM") != std::string::npos;
        return subtitle && now[22].find("╝") != std::string::npos;
    });
    const std::string all = joined(r);
    EXPECT_EQ(columns(r[6], 21, 3), "THE") << all;
    EXPECT_EQ(columns(r[12], 44, 17), "V O R T A L I N E") << all;
    EXPECT_EQ(columns(r[13], 44, 17), "═══ series: A ═══") << all;
    EXPECT_EQ(columns(r[15], 35, 26), "PROFIT OPTIMIZATION SYSTEM") << all;
    // The frame: rows 5 and 23, columns 10 and 70.
    EXPECT_EQ(columns(r[4], 10, 61), "╔" + repeated("═", 59) + "╗") << all;
    EXPECT_EQ(columns(r[22], 10, 61), "╚" + repeated("═", 59) + "╝") << all;
    for (int row = 6; row <= 22; ++row) {
        EXPECT_EQ(columns(r[row - 1], 10, 1), "║") << "row " << row << "\n" << all;
        EXPECT_EQ(columns(r[row - 1], 70, 1), "║") << "row " << row << "\n" << all;
    }
    // The logo in rows 7 to 17 from column 21: the V from row 9 down to row
    // 17, the X two rows higher, from row 7 to row 15, and "TM" after it.
    EXPECT_EQ(columns(r[8], 21, 2), "▓▓") << all;
    EXPECT_EQ(columns(r[16], 25, 1), "▓") << all;
    EXPECT_EQ(columns(r[6], 31, 2), "▓▓") << all;
    EXPECT_EQ(columns(r[14], 37, 4), "▓▓TM") << all;
    for (int row = 16; row <= 17; ++row) EXPECT_EQ(columns(r[row - 1], 29, 6), repeated(" ", 6)) << all;
}

// The title tunes cannot be heard in a terminal, but the title screen stays
// up while they would play (some 25 seconds); a key ends the wait and is
// taken: the Alt-0 pressed then does not end the session.
TEST_F(MenuInTerminal, TheTitleScreenStaysUpForItsTunesUntilAKeyIsPressed) {
    start_launcher();
    const auto title_shown = [](const std::vector<std::string>& now) {
        bool subtitle = false;
        for (const std::string& row : now) subtitle = subtitle || row.find("PROFIT OPTIMIZATION SYSTEM") != std::string::npos;
        return subtitle && now[22].find("╝") != std::string::npos;
    };
    auto r = wait_until(title_shown);
    ASSERT_TRUE(title_shown(r)) << joined(r);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    r = rows();
    EXPECT_TRUE(title_shown(r)) << "the menu replaced the title screen at once\n" << joined(r);
    EXPECT_EQ(joined(r).find("THE PLANS OF THIS INSTALLATION"), std::string::npos) << joined(r);

    keys("M-0");
    r = wait_for("THE PLANS OF THIS INSTALLATION", " ..PLAN select:");
    EXPECT_EQ(rtrim(r[24]), " ..PLAN select:") << joined(r);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(joined(rows()).find("<ended>"), std::string::npos) << "the key that ended the wait went on to the menu";
    keys("M-0");
    r = wait_for("<ended>");
    EXPECT_NE(joined(r).find("DONE WITH  (V O R T A L I N E)"), std::string::npos) << joined(r);
}

TEST_F(MenuInTerminal, TheMenuTakesTheKeysOfATerminal) {
    start();
    auto r = wait_for("THE PLANS OF THIS INSTALLATION", " ..PLAN select:");
    std::string all = joined(r);
    EXPECT_EQ(rtrim(r[0]), std::string(15, ' ') + "VORTALINE    Application DISPATCHER   M E N U") << all;
    EXPECT_EQ(rtrim(r[2]), "     THE PLANS OF THIS INSTALLATION") << all;
    EXPECT_EQ(rtrim(r[24]), " ..PLAN select:") << all;

    keys("M-h");  // Alt-H: the tutorial pages
    r = wait_for("TUTORIAL   THE PLAN MENU", "     TUTORIAL Messages  (Atl)-H to disable");
    all = joined(r);
    EXPECT_NE(r[2].find("TUTORIAL   THE PLAN MENU"), std::string::npos) << all;
    EXPECT_EQ(rtrim(r[24]), "     TUTORIAL Messages  (Atl)-H to disable") << all;
    keys("M-h");
    r = wait_for("THE PLANS OF THIS INSTALLATION", " ..PLAN select:");
    EXPECT_EQ(rtrim(r[24]), " ..PLAN select:") << joined(r);

    keys("F2");
    r = wait_for("KEYBOARD LAYOUT");
    EXPECT_NE(joined(r).find("VORTALINE   Keyboard  LAYOUT"), std::string::npos) << joined(r);
    keys("F1");
    keys("M-5");  // an empty slot
    keys("M-0");
    r = wait_for("<ended>");
    all = joined(r);
    EXPECT_EQ(rtrim(r[23]), std::string(10, ' ') + "DONE WITH  (V O R T A L I N E)   OPTIMIZED PLANNING ANALYSIS")
        << all;
    EXPECT_EQ(rtrim(r[24]), " ..PLAN select: 0") << all;
    EXPECT_EQ(vx::test::read_file(dir() / "CONTINUE.BAT"),
              "echo on\r\nrem          ..............B A C K   T O   D O S ..............\r\n");
    // The shell goes on where the dispatcher left the cursor: row 23.
    EXPECT_NE(r[22].find("<ended>"), std::string::npos) << all;
}

}  // namespace
