// The services in a running program: prog_services_probe started headless in
// a temporary installation with scripted keys; what it leaves is read from
// its printed state, from the saved screens (VXSCREEN.DAT, `vx screens`) and
// from the line of the program it hands over to.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "screen/binding.h"
#include "screen/screen.h"
#include "screen/service.h"
#include "tests/services/services_harness.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

constexpr const char* PROBE = "prog_services_probe";

// The value of `name=` in the last line of `out` that carries it.
std::string field(const std::string& out, const std::string& name) {
    std::string value;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("PROBE: ")) continue;
        std::istringstream words(line.substr(7));
        for (std::string w; words >> w;) {
            if (w.starts_with(name + "=")) value = w.substr(name.size() + 1);
        }
    }
    return value;
}

std::vector<std::string> probe_lines(const std::string& out, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("PROBE: " + prefix)) found.push_back(line.substr(7 + prefix.size()));
    }
    return found;
}

class ServicesEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        eight_ = test::make_temp_dir("e2e8");
        four_ = test::make_temp_dir("e2e4");
        std::string output;
        installed_ = test::install(eight_, {}, &output) && test::install(four_, {"--screens", "4"}, &output);
        install_output_ = output;
    }
    static void TearDownTestSuite() {
        fs::remove_all(eight_);
        fs::remove_all(four_);
    }
    void SetUp() override { ASSERT_TRUE(installed_) << install_output_; }

    static test::ChildResult probe(const std::string& dir, const std::string& keys, const std::string& args,
                                   const std::string& cwd = {}, const std::string& program = {}) {
        test::Child child;
        child.program = program.empty() ? test::bin_path(PROBE) : program;
        child.args = test::split_words(args);
        child.env = {{"VX_DRIVE_C", (fs::path(dir) / "C").string()}, {"VX_KEYS", keys}};
        child.unset = {"VX_HANDOFF"};
        child.cwd = cwd.empty() ? dir : cwd;
        return test::run_child(child);
    }

    static ServiceState screens(const std::string& dir) {
        ServiceState state;
        EXPECT_TRUE(test::load_screens(dir, state)) << "VXSCREEN.DAT of " << dir;
        return state;
    }

    static std::string eight_, four_, install_output_;
    static bool installed_;
};

std::string ServicesEndToEnd::eight_, ServicesEndToEnd::four_, ServicesEndToEnd::install_output_;
bool ServicesEndToEnd::installed_ = false;

// --- keys at a check point ------------------------------------------------

struct KeyScriptCase {
    const char* meaning;
    bool four_screens;
    const char* keys;
    const char* args;
    const char* current_screen;
    const char* screen_line;  // screen_line of screens 1 to 4, comma-separated prefix of the printed list
    const char* tutorial_page;
};

TEST_F(ServicesEndToEnd, ScriptedKeysActAtTheCheckPoint) {
    const KeyScriptCase cases[] = {
        {"F5 with four screens does nothing", true, "F2 F5", "check", "2", "1,1,1,1", "0"},
        {"F5 with eight screens shows screen 5", false, "F2 F5", "check", "5", "1,1,1,1", "0"},
        {"F8 with eight screens shows screen 8", false, "F8", "check", "8", "1,1,1,1", "0"},
        {"Up from line 3 shows line 1", false, "UP", "--from 1:3 check", "1", "1,1,1,1", "0"},
        {"Down moves six lines", false, "DOWN", "check", "1", "7,1,1,1", "0"},
        {"PgDn moves a page", false, "PGDN", "check", "1", "23,1,1,1", "0"},
        {"PgDn beyond the end shows line 1", false, "PGDN", "--lines 30 --from 1:23 check", "1", "1,1,1,1", "0"},
        {"Home goes to the top", false, "HOME", "--from 1:40 check", "1", "1,1,1,1", "0"},
        {"PgUp on screen 2", false, "F2 PGUP", "--from 2:30 check", "2", "1,8,1,1", "0"},
        {"a locked screen does not scroll", false, "DOWN PGDN HOME", "--from 1:5 --lock 1 check", "1",
         "-5,1,1,1", "0"},
        {"F9 on screen 1 shows its second page", false, "F9", "check", "1", "1,1,1,1", "1"},
        {"F9 twice comes back to the normal page", false, "F9 F9", "check", "1", "1,1,1,1", "0"},
        {"F9 on another screen goes back to screen 1", false, "F9", "--screen 3 check", "1", "1,1,1,1", "0"},
        {"Right and End are not intercepted", false, "RIGHT END", "--screen 2 check", "2", "1,1,1,1", "0"},
        {"no keys before the check point act", false, "F3", "print", "1", "1,1,1,1", "0"},
    };
    for (const KeyScriptCase& c : cases) {
        const test::ChildResult r = probe(c.four_screens ? four_ : eight_, c.keys, c.args);
        ASSERT_EQ(r.exit_status, 0) << c.meaning << "\n" << r.out << r.err;
        EXPECT_EQ(field(r.out, "current_screen"), c.current_screen) << c.meaning;
        EXPECT_TRUE(field(r.out, "screen_line").starts_with(c.screen_line))
            << c.meaning << ": " << field(r.out, "screen_line");
        EXPECT_EQ(field(r.out, "tutorial_page"), c.tutorial_page) << c.meaning;
    }
}

TEST_F(ServicesEndToEnd, ScreenShownAfterKeysIsTheSelectedOneOrTheSecondPage) {
    const struct {
        const char* keys;
        int visible_page;
    } cases[] = {{"F3", 3}, {"F9", SECOND_PAGE}, {"F9 F9", 1}, {"F7 F9", 1}};
    for (const auto& c : cases) {
        const test::ChildResult r = probe(eight_, c.keys, "check");
        ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
        EXPECT_EQ(screens(eight_).visible_page, c.visible_page) << c.keys;
    }
}

// The screens of an installation as a fresh service starts them: no titles
// left from an earlier probe.
void forget_screens(const std::string& dir) { fs::remove(fs::path(dir) / "C" / "VXSCREEN.DAT"); }

// The four digits of the page number stand at column 75 of the title row.
std::string title_page_number(const ServiceState& s, int page) {
    const std::string title = test::row_text(s, page, 1);
    return title.size() >= 78 ? title.substr(74, 4) : std::string();
}

TEST_F(ServicesEndToEnd, ScrollingWritesThePageNumberInTheTitleOfTheScreenScrolled) {
    const struct {
        const char* meaning;
        const char* keys;
        const char* first_lines;  // screen_line prefix
        const char* title;        // page number in screen 1's title
        int visible_page;
    } cases[] = {
        {"one page on", "PGDN", "23,", "0002", 1},
        {"two pages on", "PGDN PGDN", "45,", "0003", 1},
        // Behind the second page the title of screen 1 itself gets the
        // number; the scroll then shows screen 1 again.
        {"behind the second page", "PGDN F9 PGDN", "45,", "0003", 1},
    };
    for (const auto& c : cases) {
        forget_screens(eight_);
        const test::ChildResult r = probe(eight_, c.keys, "check");
        ASSERT_EQ(r.exit_status, 0) << c.meaning << "\n" << r.out << r.err;
        const ServiceState s = screens(eight_);
        EXPECT_TRUE(field(r.out, "screen_line").starts_with(c.first_lines)) << c.meaning << ": " << r.out;
        EXPECT_EQ(title_page_number(s, 1), c.title) << c.meaning << ": " << test::row_text(s, 1, 1);
        EXPECT_EQ(test::row_text(s, SECOND_PAGE, 1), "") << c.meaning << ": the second page keeps its title row";
        EXPECT_EQ(s.visible_page, c.visible_page) << c.meaning;
    }
}

TEST_F(ServicesEndToEnd, ScrollingWritesNoPageNumberWhileTutorialsAreOn) {
    // Two pages on (line 45, page 0003) with the tutorials on: no number.
    forget_screens(eight_);
    const test::ChildResult r = probe(eight_, "PGDN PGDN F5", "--tutorial 1 check");
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    const ServiceState s = screens(eight_);
    EXPECT_EQ(field(r.out, "screen_line").substr(0, 3), "45,");
    EXPECT_EQ(title_page_number(s, 1), "");
    for (int row = 1; row <= 25; ++row) {
        const std::string text = test::row_text(s, 1, row);
        EXPECT_FALSE(text.size() >= 78 && text.substr(74, 4) == "0003") << "row " << row << ": " << text;
    }
    EXPECT_EQ(test::row_text(s, 1, 25), "     TUTORIAL Messages  (Atl)-H to disable") << "screens 1 to 4 get the notice";
    EXPECT_EQ(test::row_text(s, 5, 25).find("TUTORIAL"), std::string::npos) << "screen 5 never gets it";
}

TEST_F(ServicesEndToEnd, ScrollOnAScreenTheServiceCannotShowEndsAfterOneRetry) {
    // Screen 6 of a four-screen service answers "beyond the end" for every
    // line, line 1 too: the scroll asks for line 1 once and goes on.
    const test::ChildResult r = probe(four_, "DOWN", "--screen 6 --from 6:3 check", {}, {});
    EXPECT_FALSE(r.timed_out) << "the scroll did not end";
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_EQ(field(r.out, "current_screen"), "6");
}

// --- tunes ------------------------------------------------------------------

TEST_F(ServicesEndToEnd, LeftPlaysTheNextTuneOnlyWhenTunesStartedAtRecord1) {
    test::ChildResult r = probe(eight_, "LEFT LEFT", "--tune-record 1 check");
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_EQ(probe_lines(r.out, "tune="), (std::vector<std::string>{"MBL16T155", "N1", "N2"}));
    EXPECT_EQ(field(r.out, "tune_record"), "3");
    EXPECT_EQ(field(r.out, "tune_state"), "1");

    r = probe(eight_, "LEFT", "--tune-record 2 check");
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_TRUE(probe_lines(r.out, "tune=").empty()) << r.out;
    EXPECT_EQ(field(r.out, "tune_record"), "2");
}

TEST_F(ServicesEndToEnd, TuneAfterRecord74IsRecord1) {
    const test::ChildResult r = probe(eight_, "", "--tune-record 73 tune tune tune");
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_EQ(probe_lines(r.out, "tune="), (std::vector<std::string>{"MBL16T155", "N73", "N74", "N1"}));
    EXPECT_EQ(field(r.out, "tune_record"), "2");
}

// The real player sounds the tune prefix and record 30, "N30": MBL16T155 makes
// it a sixteenth at tempo 155 (240 / (155 x 16) s), 7/8 of it sounding at the
// frequency of note 30, 440 Hz x 2^((29 - 45) / 12), the rest silent.
TEST_F(ServicesEndToEnd, TheNextTuneSoundsThroughTheSpeaker) {
    const std::string scratch = test::make_temp_dir("tune");
    const fs::path wav = fs::path(scratch) / "TUNE.WAV";
    test::Child child;
    child.program = test::bin_path(PROBE);
    child.args = {"--tune-record", "30", "--real-tunes", "tune"};
    child.env = {{"VX_DRIVE_C", (fs::path(eight_) / "C").string()}, {"VX_KEYS", ""}, {"VX_SOUND", "wav:" + wav.string()}};
    child.unset = {"VX_HANDOFF"};
    child.cwd = eight_;
    const test::ChildResult r = test::run_child(child);
    const std::vector<uint8_t> bytes = test::read_bytes(wav);
    fs::remove_all(scratch);
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_EQ(field(r.out, "tune_record"), "31");
    const double note = 240.0 / (155 * 16);
    const size_t sounding = static_cast<size_t>(std::llround(note * 7 / 8 * 8000));
    const size_t silent = static_cast<size_t>(std::llround(note / 8 * 8000));
    ASSERT_EQ(bytes.size(), 44 + sounding + silent);
    const uint8_t* samples = bytes.data() + 44;
    int changes = 0;
    for (size_t i = 1; i < sounding; ++i) changes += samples[i] != samples[i - 1];
    EXPECT_NEAR(changes * 8000.0 / (2.0 * static_cast<double>(sounding)), 440 * std::pow(2.0, -16.0 / 12), 15);
    for (size_t i = sounding; i < sounding + silent; ++i) ASSERT_EQ(samples[i], 0x80) << "sample " << i;
}

// --- the countdown ------------------------------------------------------------

TEST_F(ServicesEndToEnd, CountdownOf12Point5OnTheDisplayedScreen) {
    const struct {
        int ticks;
        std::string corner;  // row 1 from column 66
    } cases[] = {
        {1, "\x11 SEC= 11    \x10"},
        {12, "\x11 SEC=       \x10"},
    };
    for (const auto& c : cases) {
        std::string ops;
        for (int i = 0; i < c.ticks; ++i) ops += " tick";
        const test::ChildResult r = probe(eight_, "", "--countdown 12.5" + ops);
        ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
        const std::string row = test::row_text(screens(eight_), 1, 1);
        ASSERT_GE(row.size(), 79u) << row;
        EXPECT_EQ(row.substr(65, 14), c.corner) << c.ticks << " ticks";
        // The clock's own attribute.
        EXPECT_EQ(screens(eight_).pages[1].cells[0][66].attr, 14);
    }
    const test::ChildResult r = probe(eight_, "", "--countdown 12.5 tick tick tick tick tick tick tick tick tick "
                                                  "tick tick tick tick");
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    const std::vector<std::string> clocks = probe_lines(r.out, "clock=");
    ASSERT_EQ(clocks.size(), 13u);
    EXPECT_EQ(clocks[10], "[\x11 SEC= 1     \x10]");
    EXPECT_EQ(clocks[11], "[\x11 SEC=       \x10]");
    EXPECT_EQ(clocks[12].size(), 16u) << clocks[12];
    EXPECT_EQ(clocks[12].substr(0, 4), "[\x11  ");
    EXPECT_EQ(clocks[12][6], ':');
    EXPECT_EQ(field(r.out, "countdown"), "0.000000");
}

// --- the abort -----------------------------------------------------------------

const std::string OPERATOR_ABORT_SHOWN = "<abort> Operator Request to ABORT has been detected";
const std::string HIT_ANY_KEY_SHOWN = " ...............Hit any KEY to resume!!";

struct AbortCase {
    const char* meaning;
    int session_mode;
    const char* line;  // the line of the program handed over to
};

TEST_F(ServicesEndToEnd, F10AbortsWithTheBoxAndHandsOverBySessionMode) {
    const AbortCase cases[] = {
        {"session 1 returns to VX-STR", 1, "VX-STR: handoff_code=0 handoff_arg=0 return_flag=99 session_mode=1"},
        {"session 9 returns to VX-STR", 9, "VX-STR: handoff_code=0 handoff_arg=0 return_flag=99 session_mode=9"},
        {"utility mode goes to VX-UTL", 0, "VX-UTL: handoff_code=6 handoff_arg=0 return_flag=0 session_mode=0"},
        {"session mode 10 goes to VX-UTL", 10, "VX-UTL: handoff_code=6 handoff_arg=0 return_flag=0 session_mode=10"},
        {"no plan table (-1) goes to VX-UTL", -1,
         "VX-UTL: handoff_code=6 handoff_arg=0 return_flag=0 session_mode=-1"},
    };
    for (const AbortCase& c : cases) {
        const test::ChildResult r =
            probe(eight_, "F10", "--session-mode " + std::to_string(c.session_mode) + " --lock 2 check print");
        EXPECT_EQ(r.exit_status, 0) << c.meaning << "\n" << r.err;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << c.meaning << "\n" << r.out;
        EXPECT_TRUE(probe_lines(r.out, "current_screen=").empty()) << c.meaning << ": the program went on\n" << r.out;
    }

    // What the last abort left on the second page of screen 1.
    const ServiceState s = screens(eight_);
    const std::string top = "\xC9" + std::string(70, '\xCD') + "\xBB";
    const std::string side = "\xBA" + std::string(70, ' ') + "\xBA";
    EXPECT_EQ(test::row_text(s, SECOND_PAGE, 12).substr(3), top);
    EXPECT_EQ(test::row_text(s, SECOND_PAGE, 13).substr(3), side);
    EXPECT_EQ(test::row_text(s, SECOND_PAGE, 15).substr(3), side);
    EXPECT_EQ(test::row_text(s, SECOND_PAGE, 17).substr(3), "\xC8" + std::string(70, '\xCD') + "\xBC");
    const std::string message_row = test::row_text(s, SECOND_PAGE, 14);
    // 53 characters: 35 - 26 = 9 blanks in front of it from column 6, the
    // two 08h bytes not shown, the box interior at columns 5 and 74.
    EXPECT_EQ(message_row.substr(3), "\xBA" + std::string(10, ' ') + OPERATOR_ABORT_SHOWN +
                                         std::string(9, ' ') + "\xBA")
        << message_row;
    const auto& cells = s.pages[SECOND_PAGE].cells;
    EXPECT_EQ(cells[13][14].attr, 0x17) << "'<' in the normal attribute";
    EXPECT_EQ(cells[13][22].attr, 0x1E) << "'Operator' highlighted";
    EXPECT_EQ(cells[11][3].attr, 0x17) << "the frame in screen_colour[3]";
    const std::string hit_row = test::row_text(s, SECOND_PAGE, 16);
    EXPECT_EQ(hit_row.substr(33, HIT_ANY_KEY_SHOWN.size()), HIT_ANY_KEY_SHOWN) << hit_row;

    // The same seen through `vx screens`.
    const test::ChildResult shown = test::screens(eight_);
    EXPECT_EQ(shown.exit_status, 0) << shown.err;
    EXPECT_NE(shown.out.find(OPERATOR_ABORT_SHOWN), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("Hit any KEY to resume!!"), std::string::npos) << shown.out;
}

TEST_F(ServicesEndToEnd, RuntimeError6ShowsTheSystemErrorBox) {
    const test::ChildResult r = probe(eight_, "", "--session-mode 2 raise:6 print");
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("VX-STR: handoff_code=0 handoff_arg=0 return_flag=99 session_mode=2"), std::string::npos)
        << r.out;
    const std::string row = test::row_text(screens(eight_), SECOND_PAGE, 14);
    // 49 characters: 35 - 24 = 11 blanks in front of it, from column 6.
    const std::string shown = "<abort> SYSTEM ERROR has been detected, ERR:= 6";
    ASSERT_GE(row.size(), 16 + shown.size()) << row;
    EXPECT_EQ(row.substr(16, shown.size()), shown) << row;
    EXPECT_EQ(row.substr(4, 12), std::string(12, ' ')) << row;
}

TEST_F(ServicesEndToEnd, MessageWiderThanTheBoxStartsAtItsLeftEdgeAndIsCut) {
    const test::ChildResult r = probe(eight_, "", "--session-mode 1 abort-wide");
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("VX-STR: handoff_code=0"), std::string::npos) << r.out << r.err;
    const std::string row = test::row_text(screens(eight_), SECOND_PAGE, 14);
    // 70 bytes from column 6, one of them the 08h: 69 characters shown.
    EXPECT_EQ(row.substr(5), "<abort> " + std::string(61, 'W') + "\xBA") << row;
}

TEST_F(ServicesEndToEnd, AbortUnlocksEveryScreenAndClearsTuneAndCountdown) {
    const std::string cwd = test::make_temp_dir("receiver");
    fs::create_symlink(test::bin_path("prog_services_receiver"), fs::path(cwd) / "VX-STR");
    const test::ChildResult r = probe(eight_, "LEFT F10",
                                      "--session-mode 3 --tune-record 1 --countdown 40 --from 2:9 --lock 2 "
                                      "--lock 4 check",
                                      cwd);
    fs::remove_all(cwd);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("RECEIVED: handoff_code=0 return_flag=99 tune_state=0 countdown=0 "
                         "screen_line=1,9,1,1,1,1,1,1"),
              std::string::npos)
        << r.out;
}

// Keys typed before F10 at the same check point are not lost: they go back
// before the abort runs, so the first of them ends its wait for a key, and
// the rest of the keys go on to the program handed over to.
TEST_F(ServicesEndToEnd, KeysBeforeF10AreGivenBackBeforeTheAbort) {
    const struct {
        const char* meaning;
        const char* keys;
        const char* received;  // the key script VX-STR is given
    } cases[] = {
        {"a key before F10 ends the wait", "\"x\" F10 \"y\" \"z\"", "keys=[\"yz\"]"},
        {"keys before and after an action that returns", "\"a\" F3 \"b\" F10 \"c\"", "keys=[\"bc\"]"},
        {"no key before F10", "F10 \"y\" \"z\"", "keys=[\"z\"]"},
    };
    const std::string cwd = test::make_temp_dir("receiver");
    fs::create_symlink(test::bin_path("prog_services_receiver"), fs::path(cwd) / "VX-STR");
    for (const auto& c : cases) {
        const test::ChildResult r = probe(eight_, c.keys, "--session-mode 1 check", cwd);
        EXPECT_EQ(r.exit_status, 0) << c.meaning << "\n" << r.err;
        EXPECT_NE(r.out.find(std::string(c.received) + "\n"), std::string::npos) << c.meaning << "\n" << r.out;
    }
    fs::remove_all(cwd);
}

// Step 7 of the abort shows screen 1 from its (unlocked) line behind the box:
// the box stays on the display until a program shows a screen, and the next
// program that shows screen 1 finds it shown from that line.
TEST_F(ServicesEndToEnd, AbortLeavesScreen1ShownFromItsLineBehindTheBox) {
    // Screen 1 is shown from line 1, its recorded line is 23, locked. VX-STR
    // only records the hand-over, so that the screens stay as the abort left them.
    const std::string cwd = test::make_temp_dir("receiver");
    fs::create_symlink(test::bin_path("prog_hand_over_recorder"), fs::path(cwd) / "VX-STR");
    const test::ChildResult r = probe(eight_, "F10", "--session-mode 1 --line 1:23 --lock 1 check", cwd);
    fs::remove_all(cwd);
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    ASSERT_NE(r.out.find("VX-STR: handoff_code=0"), std::string::npos) << r.out;
    const ServiceState s = screens(eight_);
    EXPECT_EQ(s.visible_page, SECOND_PAGE) << "the box stays up until a screen is shown";
    EXPECT_EQ(s.pages[1].first_line, 23);
    EXPECT_EQ(test::row_text(s, 1, 2), "screen 1 line 23");
    EXPECT_EQ(test::row_text(s, 1, 23), "screen 1 line 44");
    EXPECT_NE(test::row_text(s, SECOND_PAGE, 14).find(OPERATOR_ABORT_SHOWN), std::string::npos);
    EXPECT_EQ(s.live_fields[0x2E - 0x20], 0) << "no screen counts as displayed while the second page is up";

    // The next program shows screen 1: its first page, from line 23.
    const char* previous = std::getenv("VX_DRIVE_C");
    const std::string kept = previous ? previous : "";
    ::setenv("VX_DRIVE_C", (fs::path(eight_) / "C").c_str(), 1);
    service_unbind();
    service_stop(false);
    int16_t result = 1;
    service_bind(2, result);
    ASSERT_EQ(result, 0);
    screen_show(1);
    EXPECT_EQ(service_state().visible_page, 1);
    EXPECT_EQ(console_cells()[1][0].ch, 's');
    EXPECT_EQ(page_row_text(service_state().pages[1], 2), "screen 1 line 23");
    service_unbind();
    service_stop(false);
    if (previous) ::setenv("VX_DRIVE_C", kept.c_str(), 1);
    else ::unsetenv("VX_DRIVE_C");
}

// The three beeps of the abort, as the wav backend writes them: each 900 Hz
// for 3 ticks, 700 Hz for 4, silence for 10 (ticks of 1/18.2 second, 8000
// samples a second).
TEST_F(ServicesEndToEnd, AbortBeepsThreeTimes900Then700ThenSilence) {
    const std::string scratch = test::make_temp_dir("beeps");
    const fs::path wav = fs::path(scratch) / "BEEPS.WAV";
    test::Child child;
    child.program = test::bin_path(PROBE);
    child.args = {"--session-mode", "1", "check"};
    child.env = {{"VX_DRIVE_C", (fs::path(eight_) / "C").string()}, {"VX_KEYS", "F10"}, {"VX_SOUND", "wav:" + wav.string()}};
    child.unset = {"VX_HANDOFF"};
    // VX-STR only records the hand-over: the sound is the abort's alone.
    fs::create_symlink(test::bin_path("prog_hand_over_recorder"), fs::path(scratch) / "VX-STR");
    child.cwd = scratch;
    const test::ChildResult r = test::run_child(child);
    std::ifstream in(wav, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove_all(scratch);
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    const auto at_tick = [](int ticks) { return static_cast<size_t>(std::llround(ticks / 18.2 * 8000)); };
    ASSERT_EQ(bytes.size(), 44u + at_tick(51)) << "three times 17 ticks of sound and nothing else";
    const uint8_t* samples = bytes.data() + 44;
    // The frequency of a square wave from its changes of level.
    const auto frequency = [&](size_t from, size_t to) {
        int changes = 0;
        for (size_t i = from + 1; i < to; ++i) changes += samples[i] != samples[i - 1];
        return changes * 8000.0 / (2.0 * static_cast<double>(to - from));
    };
    for (int beep = 0; beep < 3; ++beep) {
        const int t = 17 * beep;
        EXPECT_NEAR(frequency(at_tick(t), at_tick(t + 3)), 900, 20) << "beep " << beep + 1;
        EXPECT_NEAR(frequency(at_tick(t + 3), at_tick(t + 7)), 700, 20) << "beep " << beep + 1;
        for (size_t i = at_tick(t + 7); i < at_tick(t + 17); ++i) {
            ASSERT_EQ(samples[i], 0x80) << "beep " << beep + 1 << ": silence at sample " << i;
        }
    }
}

TEST_F(ServicesEndToEnd, AbortThatCannotHandOverStopsWithTheMessageOnStandardError) {
    const struct {
        const char* meaning;
        const char* args;
        const char* keys;
        std::string message;
        const char* next_program;
    } cases[] = {
        {"operator abort", "--session-mode 1 check", "F10", OPERATOR_ABORT_SHOWN, "VX-STR"},
        {"run-time error", "--session-mode 0 raise:6", "", "<abort> SYSTEM ERROR has been detected, ERR:= 6",
         "VX-UTL"},
    };
    for (const auto& c : cases) {
        // Only the test program itself, where neither VX-STR nor VX-UTL can be found.
        const std::string alone = test::make_temp_dir("alone");
        const fs::path copy = fs::path(alone) / PROBE;
        fs::copy_file(test::bin_path(PROBE), copy);
        const test::ChildResult r = probe(eight_, c.keys, c.args, alone, copy.string());
        fs::remove_all(alone);
        EXPECT_NE(r.exit_status, 0) << c.meaning;
        EXPECT_FALSE(r.timed_out) << c.meaning << ": it did not stop";
        EXPECT_EQ(r.err.find('\x08'), std::string::npos) << c.meaning << ": " << r.err;
        const std::string line = "VX-TST: " + c.message + "\n";
        const size_t at = r.err.find(line);
        EXPECT_NE(at, std::string::npos) << c.meaning << ": " << r.err;
        EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << c.meaning << ": shown more than once\n" << r.err;
        EXPECT_NE(r.err.find(c.next_program), std::string::npos) << c.meaning << ": " << r.err;
        EXPECT_TRUE(probe_lines(r.out, "current_screen=").empty()) << c.meaning << ": the program went on";
    }
}

}  // namespace
}  // namespace vx
