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
    // terminal has by default (the bell: tunes silent), `runs` times one
    // after the other; the shell says "<ended N>" with the last one's status.
    void start_launcher(int runs = 1) {
        std::string launchers;
        for (int i = 1; i < runs; ++i) launchers += "./vortaline; echo '<run ended>'; ";
        const std::string cmd = "cd " + shell_quoted(dir().string()) +
                                " && export VX_SOUND=bell VX_DISPLAY=terminal TERM=xterm-256color && unset VX_KEYS VX_HANDOFF"
                                " && " + launchers + "./vortaline; echo \"<ended $?>\"; sleep 60";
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

bool title_shown(const std::vector<std::string>& now) {
    bool subtitle = false;
    for (const std::string& row : now) subtitle = subtitle || row.find("PROFIT OPTIMIZATION SYSTEM") != std::string::npos;
    return subtitle && now[22].find("╝") != std::string::npos;
}

bool menu_shown(const std::vector<std::string>& now) {
    return now[2].find("THE PLANS OF THIS INSTALLATION") != std::string::npos && rtrim(now[24]) == " ..PLAN select:";
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const std::string CLOSING = std::string(10, ' ') + "DONE WITH  (V O R T A L I N E)   OPTIMIZED PLANNING ANALYSIS";

// The row that holds `text` (from 0), or -1.
int row_of(const std::vector<std::string>& rows, const std::string& text) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
}

// The title tunes play in the background and cannot be heard in a terminal:
// the title stays up a moment and the plan menu follows without a key. The
// wait's limit lies far under the tunes' length (some 25 seconds), for which
// the title screen used to stay; how long it took is printed.
TEST_F(MenuInTerminal, ThePlanMenuFollowsTheTitleScreenWithoutAKey) {
    const auto started = std::chrono::steady_clock::now();
    start_launcher();
    auto r = wait_until(title_shown);
    ASSERT_TRUE(title_shown(r)) << joined(r);
    r = pane_.wait_until(menu_shown, 15);
    std::printf("the plan menu came %.2f s after the start, without a key\n", seconds_since(started));
    ASSERT_TRUE(menu_shown(r)) << "no plan menu without a key\n" << joined(r);
    keys("M-0");
    r = wait_for("<ended");
    EXPECT_NE(joined(r).find("<ended 0>"), std::string::npos) << joined(r);
}

// Ctrl-C while the title screen is up ends the system at once: the
// dispatcher ends as an interrupted program (status 130) before any menu,
// and says so below the title screen.
TEST_F(MenuInTerminal, CtrlCOnTheTitleScreenEndsTheSystemAtOnce) {
    start_launcher();
    auto r = wait_until(title_shown);
    ASSERT_TRUE(title_shown(r)) << joined(r);
    const auto pressed = std::chrono::steady_clock::now();
    keys("C-c");
    r = wait_for("<ended");
    std::printf("Ctrl-C on the title screen: the system ended %.2f s later\n", seconds_since(pressed));
    const std::string all = joined(r);
    ASSERT_NE(row_of(r, "<ended 130>"), -1) << all;
    EXPECT_EQ(all.find("..PLAN select"), std::string::npos) << "the plan menu came first\n" << all;
    const int interrupted = row_of(r, "VX-MENU: interrupted");
    ASSERT_NE(interrupted, -1) << all;
    EXPECT_GT(interrupted, row_of(r, "╚")) << "the line stands inside the title screen\n" << all;
    EXPECT_NE(row_of(r, "PROFIT OPTIMIZATION SYSTEM"), -1) << "the title screen was cleared\n" << all;
}

// After Alt-0 the closing line stays whole above the frame line, and what
// the launcher and the shell write comes below them, as after any program
// that ends in a terminal (the window scrolls).
TEST_F(MenuInTerminal, AfterAltZeroTheClosingLineStaysWholeAndTheShellGoesOnBelowIt) {
    start_launcher();
    auto r = pane_.wait_until(menu_shown);
    ASSERT_TRUE(menu_shown(r)) << joined(r);
    keys("M-0");
    r = wait_for("<ended");
    const std::string all = joined(r);
    const int closing = row_of(r, "DONE WITH");
    ASSERT_NE(closing, -1) << all;
    ASSERT_LE(closing, 21) << all;
    EXPECT_EQ(rtrim(r[closing]), CLOSING) << all;
    EXPECT_EQ(rtrim(r[closing + 1]), " ..PLAN select: 0") << all;
    EXPECT_EQ(rtrim(r[closing + 2]), "rem          ..............B A C K   T O   D O S ..............") << all;
    EXPECT_EQ(rtrim(r[closing + 3]), "<ended 0>") << all;
}

// Texts of a run that is over do not stay: the optimizer's message in row 1
// once a scenario is refused, and in the plan menu after the session; the
// last session's closing line on the next start's title screen. A chosen
// scenario without a data file says so within its row's fields.
TEST_F(MenuInTerminal, TheTextsOfARunThatIsOverGo) {
    start_launcher(2);
    auto r = pane_.wait_until(menu_shown);
    ASSERT_TRUE(menu_shown(r)) << joined(r);
    keys("M-1");  // plan 1
    r = wait_for("..SCENARIO select:");
    keys("M-1");  // optimize scenario 1
    r = wait_for("OPTIMAL, objective value 3360", " ..SCENARIO select:");
    ASSERT_NE(r[0].find("..O K A Y!"), std::string::npos) << "the optimizer's message\n" << joined(r);

    keys("7");  // scenario 7, which has no data file
    r = wait_for("scenario 7 chosen", " ..SCENARIO select:");
    const int seven = row_of(r, "P0001-07.DTA");
    ASSERT_NE(seven, -1) << joined(r);
    EXPECT_EQ(rtrim(r[seven]), " \u25BA 7              P0001-07.DTA   no data file yet (Alt-E)") << joined(r);
    keys("M-7");
    r = wait_for("scenario 7 has no data file", " ..SCENARIO select:");  // the prompt comes last
    EXPECT_EQ(rtrim(r[0]), std::string(15, ' ') + "VORTALINE    Application SESSION   P L A N  1") << joined(r);

    keys("M-0");  // back to the plan menu, through the title screen
    r = pane_.wait_until(menu_shown);
    ASSERT_TRUE(menu_shown(r)) << joined(r);
    EXPECT_EQ(rtrim(r[0]), std::string(15, ' ') + "VORTALINE    Application DISPATCHER   M E N U") << joined(r);
    EXPECT_EQ(rtrim(r[23]), "") << joined(r);

    keys("M-0");  // the end of the system; the next start's title screen
    r = wait_until([](const std::vector<std::string>& now) {
        return title_shown(now) && row_of(now, "<run ended>") == -1 && row_of(now, "rem ") == -1;
    });
    ASSERT_TRUE(title_shown(r)) << joined(r);
    EXPECT_EQ(rtrim(r[23]), "") << "the last session's closing line\n" << joined(r);
    EXPECT_EQ(rtrim(r[0]), "") << joined(r);
    r = pane_.wait_until(menu_shown);
    keys("M-0");
    r = wait_for("<ended");
    EXPECT_NE(row_of(r, "<ended 0>"), -1) << joined(r);
}

// Nine plans of three lines each make a menu text longer than screen 1: row
// 24 says which lines are shown, and the scroll keys bring the last plans
// and the Alt-0 line up, and the top back.
TEST_F(MenuInTerminal, ANinePlanMenuScrollsToItsLastPlansAndItsAltZeroLine) {
    std::string table = "plans=1/2/3/4/1/2/3/4/1\r\n\r\n     THE PLANS OF THIS INSTALLATION\r\n\r\n";
    for (int k = 1; k <= 9; ++k)
        table += "     Alt-" + std::to_string(k) + "     plan " + std::to_string((k - 1) % 4 + 1) +
                 "    NUMBER " + std::to_string(k) + "\r\n                         its second line\r\n\r\n";
    table += "     Alt-0     end the session\r\n";
    vx::test::write_file(dir() / "C" / "VXDATA" / "VX-TBL", table);
    start();
    auto r = pane_.wait_until(menu_shown);
    ASSERT_TRUE(menu_shown(r)) << joined(r);
    std::string all = joined(r);
    EXPECT_NE(all.find("Alt-7     plan 3    NUMBER 7"), std::string::npos) << all;
    EXPECT_EQ(all.find("Alt-8"), std::string::npos) << all;
    EXPECT_EQ(rtrim(r[23]), "     menu lines 1 to 22 of 31     Down, PgDn: more") << all;

    const auto hint_reads = [&](const std::string& hint) {
        return wait_until([&](const std::vector<std::string>& now) { return rtrim(now[23]) == hint; });
    };
    keys("NPage");
    r = hint_reads("     menu lines 10 to 31 of 31     Up, PgUp, Home: back");  // written after the lines
    all = joined(r);
    EXPECT_NE(all.find("Alt-8     plan 4    NUMBER 8"), std::string::npos) << all;
    EXPECT_NE(all.find("Alt-9     plan 1    NUMBER 9"), std::string::npos) << all;
    EXPECT_EQ(rtrim(r[22]), "     Alt-0     end the session") << all;
    EXPECT_EQ(rtrim(r[23]), "     menu lines 10 to 31 of 31     Up, PgUp, Home: back") << all;

    keys("Home");
    r = hint_reads("     menu lines 1 to 22 of 31     Down, PgDn: more");
    EXPECT_NE(r[2].find("THE PLANS OF THIS INSTALLATION"), std::string::npos) << joined(r);
    EXPECT_EQ(rtrim(r[23]), "     menu lines 1 to 22 of 31     Down, PgDn: more") << joined(r);
    keys("M-0");
    r = wait_for("<ended>");
    EXPECT_NE(row_of(r, "DONE WITH"), -1) << joined(r);
}

// Alt-H, then a key without a plan: the page names a plan number that is
// free (neither in the plan table nor a plan data base of the data
// directory) and the plan table's first line with it under that key.
TEST_F(MenuInTerminal, TheTutorialPageOfAFreeKeyNamesAFreePlanNumber) {
    fs::copy_file(dir() / "C" / "VXDATA" / "P0004.DBS", dir() / "C" / "VXDATA" / "P0005.DBS");
    start();
    auto r = pane_.wait_until(menu_shown);
    ASSERT_TRUE(menu_shown(r)) << joined(r);
    keys("M-h");
    r = wait_for("TUTORIAL   THE PLAN MENU");
    keys("M-7");
    r = wait_for("A FREE KEY");
    const std::string all = joined(r);
    EXPECT_NE(all.find("(Alt-7, screen 1)"), std::string::npos) << all;
    EXPECT_NE(all.find("directory as P0006.DBS (plan 6,"), std::string::npos) << all;
    EXPECT_NE(all.find("      plans=1/2/3/4/0/0/6"), std::string::npos) << all;
    EXPECT_EQ(all.find("P0004.DBS"), std::string::npos) << "a plan that exists\n" << all;
    EXPECT_EQ(all.find("{"), std::string::npos) << "a field left unfilled\n" << all;
    keys("M-h");
    wait_for("THE PLANS OF THIS INSTALLATION", " ..PLAN select:");
    keys("M-0");
    r = wait_for("<ended>");
    EXPECT_NE(row_of(r, "DONE WITH"), -1) << joined(r);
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
    // The shell goes on below the dispatcher's rows (the window scrolls).
    const int closing = row_of(r, "DONE WITH");
    ASSERT_NE(closing, -1) << all;
    ASSERT_LE(closing, 22) << all;
    EXPECT_EQ(rtrim(r[closing]), CLOSING) << all;
    EXPECT_EQ(rtrim(r[closing + 1]), " ..PLAN select: 0") << all;
    EXPECT_EQ(rtrim(r[closing + 2]), "<ended>") << all;
    EXPECT_EQ(vx::test::read_file(dir() / "CONTINUE.BAT"),
              "echo on\r\nrem          ..............B A C K   T O   D O S ..............\r\n");
}

}  // namespace
