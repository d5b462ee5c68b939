// The services' actions called directly, in this process, against a
// temporary installation: the key table, the error text, the clock and
// countdown, the tunes, scrolling and the screen-1 page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "common/runstate.h"
#include "common/start_constants.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "screen/screen.h"
#include "screen/service.h"
#include "services/services.h"
#include "tests/services/services_harness.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Tunes in the order the player was handed them. SetUp empties the list, so a test sees only what
// it played itself; record_tune copies the view into a string of its own.
std::vector<std::string> g_played;
void record_tune(std::string_view tune) { g_played.emplace_back(tune); }

constexpr int FILE_LINES = 60;

// Runs the services inside the test process, on the global run record. The suite shares one
// installation, so files a test writes on C: are still there for the next one, while the run
// record and the list of tunes start afresh each time.
class ServicesInProcess : public ::testing::Test {
protected:
    // The services read these settings from the process environment, so they are set before the
    // first service_bind. VX_KEYS is removed so that a key script inherited from the caller cannot
    // feed keys into the tests.
    static void SetUpTestSuite() {
        dir_ = test::make_temp_dir("actions");
        std::string output;
        ASSERT_TRUE(test::install(dir_, {}, &output)) << output;
        ::setenv("VX_DRIVE_C", (fs::path(dir_) / "C").c_str(), 1);
        ::setenv("VX_DISPLAY", "none", 1);
        ::setenv("VX_SOUND", "off", 1);
        ::unsetenv("VX_KEYS");
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    void SetUp() override {
        ASSERT_FALSE(dir_.empty());
        // The run record is global: without this reset, locked screens, countdowns and tune states
        // of one test would reach the next.
        run = RunState{};
        // Drives count from A = 0, so 2 is C: and has to agree with home_path.
        run.home_drive = 2;
        run.home_path = "C:\\";
        run.screen_count = 8;
        for (int k = 0; k <= 10; ++k) {
            run.screen_colour[k] = 0x17;
            run.screen_highlight[k] = 0x1E;
        }
        // Starts at 1, so a bind that never sets the result fails the assertion as well.
        // define_screens starts its result the same way.
        int16_t result = 1;
        service_bind(run.home_drive, result);
        ASSERT_EQ(result, 0);
        g_played.clear();
        set_tune_player(record_tune);
    }
    // A null player selects the real one again, so record_tune does not stay installed after the
    // test.
    void TearDown() override { set_tune_player(nullptr); }

    // Gives every screen a text file of `lines` lines, shown from line 1.
    void define_screens(int lines) {
        for (int16_t k = 1; k <= run.screen_count; ++k) {
            const std::string name = "C:\\T" + std::to_string(k) + ".TXT";
            TextWriter out;
            out.create(name);
            for (int n = 1; n <= lines; ++n) out.write_line("line " + std::to_string(n));
            out.close();
            int16_t result = 1;
            screen_define(k, 0, 0, 0x1F, run.screen_highlight[k], run.screen_colour[k], name, result);
            run.screen_file[k] = name;
            run.screen_line[k] = 1;
        }
        run.current_screen = 1;
    }

    // Records have a fixed length, so the text is padded with blanks: record 74 is "N74" and
    // blanks up to TUNE_RECORD_LENGTH. The player is expected to receive "N74" without the
    // padding.
    void write_tunes(int records) {
        RecordFile f;
        f.open("C:\\" + std::string(TUNE_FILE_NAME), TUNE_RECORD_LENGTH);
        for (int k = 1; k <= records; ++k) {
            std::string tune = "N" + std::to_string(k);
            tune.resize(TUNE_RECORD_LENGTH, ' ');
            f.write_record(k, std::span(reinterpret_cast<const uint8_t*>(tune.data()), tune.size()));
        }
        f.close();
    }

    static std::string dir_;
};

std::string ServicesInProcess::dir_;

// Reduces the enabled keys to their trap numbers and keeps their order, which the key test
// compares too.
std::vector<int> enabled_traps() {
    std::vector<int> traps;
    for (const KeyTrap& k : enabled_key_traps()) traps.push_back(k.trap);
    return traps;
}

// --- the keys -------------------------------------------------------------

struct KeyCase {
    const char* meaning;
    // Decides which function keys above F4 are enabled: with 6 screens F5 and F6 are, F7 and F8
    // are not.
    int16_t screen_count;
    // Only the value 1 enables Left, trap 12; 0 and 2 both leave it out.
    int16_t tune_record;
    std::vector<int> traps;  // in the order they are enabled
};

// The cases run one after the other in one process, so start_services has to rebuild the enabled
// keys, not add to them: the third case must lose trap 12, which the second one enabled. Comparing
// whole lists also catches duplicates.
TEST_F(ServicesInProcess, KeysAreEnabledInOrderAsScreenCountAndTunesAllow) {
    const std::vector<KeyCase> cases = {
        {"four screens, tunes off: no F5 to F8, no Left", 4, 0, {15, 16, 17, 18, 19, 20, 9, 10, 11, 14, 1, 2, 3, 4}},
        {"five screens, tune 1: Left and F5, F6", 5, 1, {15, 16, 17, 18, 19, 20, 9, 10, 11, 12, 14, 1, 2, 3, 4, 5, 6}},
        {"six screens, tune 2: Left only when the tune record is 1", 6, 2,
         {15, 16, 17, 18, 19, 20, 9, 10, 11, 14, 1, 2, 3, 4, 5, 6}},
        {"eight screens: F1 to F8", 8, 1, {15, 16, 17, 18, 19, 20, 9, 10, 11, 12, 14, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const KeyCase& c : cases) {
        run.screen_count = c.screen_count;
        run.tune_record = c.tune_record;
        start_services();
        EXPECT_EQ(enabled_traps(), c.traps) << c.meaning;
    }
}

TEST_F(ServicesInProcess, KeyTableHoldsTheUserKeysAsShiftAndScanPairs) {
    struct Expected {
        int trap;
        uint8_t shift;
        uint8_t scan;
        int argument;
    };
    // A pair holds one shift state, so each key takes two traps: Home is 15 without shift and 16
    // with Caps Lock on. Both must scroll by the same amount, 22 lines being one page.
    const Expected user_keys[] = {
        {15, 0, SCAN_HOME, SCROLL_TOP}, {16, SHIFT_CAPS_LOCK, SCAN_HOME, SCROLL_TOP},
        {17, 0, SCAN_PGDN, 22},         {18, SHIFT_CAPS_LOCK, SCAN_PGDN, 22},
        {19, 0, SCAN_PGUP, -22},        {20, SHIFT_CAPS_LOCK, SCAN_PGUP, -22},
    };
    for (const Expected& e : user_keys) {
        // Without this flag a trap absent from the table would pass unnoticed, since the checks
        // below run only for entries that match.
        bool found = false;
        for (const KeyTrap& k : key_table()) {
            if (k.trap != e.trap) continue;
            found = true;
            EXPECT_TRUE(k.user_key) << e.trap;
            EXPECT_EQ(k.shift, e.shift) << e.trap;
            EXPECT_EQ(k.scan, e.scan) << e.trap;
            EXPECT_EQ(k.action, KeyAction::scroll) << e.trap;
            EXPECT_EQ(k.argument, e.argument) << e.trap;
        }
        EXPECT_TRUE(found) << e.trap;
    }
    for (const KeyTrap& k : key_table()) {
        EXPECT_NE(k.scan, SCAN_RIGHT) << "the right arrow is not intercepted";
        EXPECT_NE(k.scan, SCAN_END) << "End is not intercepted";
    }
}

TEST_F(ServicesInProcess, StartResetsAnOpenTuneStateAndStartsTheClockOnlyWhenEnabled) {
    const struct {
        int16_t clock_enabled;
        int16_t tune_state;
        bool running;
        int16_t tune_state_after;
    } cases[] = {{1, 1, true, 0}, {0, 1, false, 0}, {2, 0, false, 0}, {1, -1, true, -1}};
    for (const auto& c : cases) {
        run.clock_enabled = c.clock_enabled;
        run.tune_state = c.tune_state;
        start_services();
        EXPECT_EQ(clock_running(), c.running) << "clock_enabled " << c.clock_enabled;
        EXPECT_EQ(run.tune_state, c.tune_state_after) << "tune_state " << c.tune_state;
    }
}

// --- the error text ------------------------------------------------------

TEST(ServicesTexts, RuntimeErrorMessageCarriesTheNumberWithItsLeadingBlank) {
    // The 08h bytes enclose the part to be highlighted. Ending the literal after \x08 ends the
    // escape there; a hex escape otherwise runs on through any hex digits behind it.
    EXPECT_EQ(runtime_error_message(6), "<abort> \x08" "SYSTEM ERROR\x08" " has been detected, ERR:= 6");
    EXPECT_EQ(runtime_error_message(53), "<abort> \x08" "SYSTEM ERROR\x08" " has been detected, ERR:= 53");
    EXPECT_EQ(OPERATOR_ABORT_MESSAGE, "<abort> \x08" "Operator Request to ABORT\x08" " has been detected");
}

// --- the clock ------------------------------------------------------------

TEST_F(ServicesInProcess, CountdownOf12Point5RunsDownTickByTickThenShowsTheClock) {
    run.current_screen = 1;
    // A tick takes off 1 before it shows the rest, so 12.5 first reads 11 and the twelfth tick
    // leaves 0.5. Halves are exact in a float, so no rounding shifts the sequence.
    run.countdown = 12.5f;
    const std::string L = "\x11 SEC=", R = "\x10";
    // The number always fills seven columns, so a shorter one wipes out the digits of the one
    // before: " 10    " is followed by " 9     ".
    const std::vector<std::string> expected = {
        L + " 11    " + R, L + " 10    " + R, L + " 9     " + R, L + " 8     " + R, L + " 7     " + R,
        L + " 6     " + R, L + " 5     " + R, L + " 4     " + R, L + " 3     " + R, L + " 2     " + R,
        L + " 1     " + R, L + "       " + R,  // 0.5 reads " .5": cut before the point
    };
    for (size_t tick = 0; tick < expected.size(); ++tick) {
        clock_tick();
        EXPECT_EQ(last_clock_text(), expected[tick]) << "tick " << tick + 1;
    }
    // 0.5 - 1 = -0.5, which is set to exactly 0 and not left negative. The time with two blanks on
    // either side is 14 characters, as wide as the countdown text it replaces.
    clock_tick();  // the thirteenth: below zero, so the time of day
    EXPECT_EQ(run.countdown, 0.0f);
    EXPECT_TRUE(std::regex_match(last_clock_text(), std::regex("\x11  [0-2][0-9]:[0-5][0-9]:[0-5][0-9]  \x10")))
        << last_clock_text();
}

TEST_F(ServicesInProcess, ClockWritesNothingAndCountsNothingAwayFromScreen1) {
    // With screen 2 current the tick does not use up the countdown: it stays at 5, and the empty
    // text shows that nothing was written.
    run.current_screen = 2;
    run.countdown = 5;
    clock_tick();
    EXPECT_EQ(last_clock_text(), "");
    EXPECT_EQ(run.countdown, 5.0f);
}

// --- the tunes ------------------------------------------------------------

TEST_F(ServicesInProcess, TunesPlayRecords74Then1WithThePrefixOnce) {
    write_tunes(75);
    // State 0 makes the first call play the prefix ahead of its record and then become 1, so three
    // calls give four tunes. The record goes 74, 1, 2 and ends at 3; record 75 is in the file but
    // is skipped.
    run.tune_state = 0;
    run.tune_record = 74;
    play_next_tune();
    play_next_tune();
    play_next_tune();
    EXPECT_EQ(g_played, (std::vector<std::string>{"MBL16T155", "N74", "N1", "N2"}));
    EXPECT_EQ(run.tune_state, 1);
    EXPECT_EQ(run.tune_record, 3);
}

TEST_F(ServicesInProcess, TunesStayQuietWhenOffOrWithoutTuneFile) {
    // The file is present, so the silence comes from the settings alone. Record 0 is enough by
    // itself, and so is state -1 with a valid record 5; neither may advance the record.
    write_tunes(75);
    const struct {
        int16_t tune_state, tune_record;
    } cases[] = {{0, 0}, {-1, 5}};
    for (const auto& c : cases) {
        run.tune_state = c.tune_state;
        run.tune_record = c.tune_record;
        play_next_tune();
        EXPECT_TRUE(g_played.empty()) << c.tune_state << " " << c.tune_record;
        EXPECT_EQ(run.tune_record, c.tune_record);
    }
}

TEST_F(ServicesInProcess, TuneFileMissingIsRunTimeError53) {
    // Other tests leave a tune file in the shared installation. State 0 and record 1 then let
    // play_next_tune get as far as needing it.
    delete_if_present("C:\\" + std::string(TUNE_FILE_NAME));
    run.tune_state = 0;
    run.tune_record = 1;
    // Stays 0 if nothing is thrown, so a missing error fails the comparison below.
    int number = 0;
    try {
        play_next_tune();
    } catch (const RuntimeError& e) {
        number = e.number;
    }
    EXPECT_EQ(number, ERR_FILE_NOT_FOUND);
}

// The bookkeeping with the real player in place (silent here, VX_SOUND=off;
// what it sounds is heard in ServicesEndToEnd.TheNextTuneSoundsThroughTheSpeaker).
TEST_F(ServicesInProcess, TheRealPlayerTakesTheNextRecordAndKeepsTheFileOpen) {
    write_tunes(75);
    // Replaces the recorder that SetUp installed, so g_played stays empty here and only the run
    // record can be checked.
    set_tune_player(nullptr);
    run.tune_state = 0;
    run.tune_record = 30;
    play_next_tune();
    EXPECT_EQ(run.tune_record, 31);
    EXPECT_EQ(run.tune_state, 1);
}

// --- scrolling and the page of screen 1 -----------------------------------

struct ScrollCase {
    const char* meaning;
    int16_t line;  // screen_line of the current screen before
    int delta;
    int16_t expected;
};

TEST_F(ServicesInProcess, ScrollMovesClampsWrapsAndLeavesLockedScreens) {
    define_screens(FILE_LINES);
    const ScrollCase cases[] = {
        {"Up from line 3 shows line 1", 3, -6, 1},
        {"Down from line 1", 1, +6, 7},
        {"PgDn", 1, +22, 23},
        {"PgUp from line 23", 23, -22, 1},
        {"PgDn beyond the end shows line 1", 45, +22, 1},
        {"Home", 30, SCROLL_TOP, 1},
        {"a locked screen does not scroll", -7, +6, -7},
        {"a locked screen does not go to the top", -7, SCROLL_TOP, -7},
        {"a screen without text stays without", 0, +22, 0},
    };
    for (const ScrollCase& c : cases) {
        run.current_screen = 2;
        run.screen_line[2] = c.line;
        int16_t result = 0;
        // Puts the service at the same line as the run record before scrolling. Values of 0 or
        // below are no lines to show, so for those only the record is set.
        if (c.line > 0) screen_goto_line(2, c.line, result);
        scroll(c.delta);
        EXPECT_EQ(run.screen_line[2], c.expected) << c.meaning;
        EXPECT_EQ(run.current_screen, 2) << c.meaning;
    }
}

// The page number goes into the title line (function 5) at PAGE_COLUMN: four
// digits of int(t / 22) + 1 for the line t the screen is now shown from.
TEST_F(ServicesInProcess, ScrollWritesTheFourDigitPageNumberInTheTitleAtPageColumn) {
    define_screens(FILE_LINES);
    const struct {
        const char* meaning;
        int16_t line;
        int delta;
        // The division drops the remainder: 21 / 22 gives 0 and page 1, 22 / 22 gives page 2, and
        // 45 / 22 gives 2 and page 3. In the fifth case the number follows the line actually
        // shown, 1, not the 67 asked for.
        const char* number;
    } cases[] = {
        {"line 21 is still page 1", 15, +6, "0001"},
        {"line 22 starts page 2", 16, +6, "0002"},
        {"line 23", 1, +22, "0002"},
        {"line 45", 23, +22, "0003"},
        {"beyond the end: line 1", 45, +22, "0001"},
        {"top", 30, SCROLL_TOP, "0001"},
    };
    for (const auto& c : cases) {
        run.current_screen = 3;
        run.tutorial_on = 0;
        run.screen_line[3] = c.line;
        int16_t result = 0;
        screen_goto_line(3, c.line, result);
        // Empties the log after the positioning call, so that the count of title writes covers the
        // scroll alone; exactly one is expected.
        service_call_log().clear();
        scroll(c.delta);
        int titles = 0;
        for (const ServiceCall& call : service_call_log()) {
            if (call.function != 5) continue;
            ++titles;
            EXPECT_EQ(call.screen, 3) << c.meaning;
            EXPECT_EQ(call.column, PAGE_COLUMN) << c.meaning;
            EXPECT_EQ(call.text, c.number) << c.meaning;
        }
        EXPECT_EQ(titles, 1) << c.meaning;
        // The log shows what was asked for, this row what reached the page. The size is asserted
        // first because substr throws when it starts past the end. PAGE_COLUMN counts from 1 and
        // the string from 0, hence the - 1.
        const std::string title = page_row_text(service_state().pages[3], 1);
        ASSERT_GE(title.size(), 78u) << c.meaning << ": " << title;
        EXPECT_EQ(title.substr(PAGE_COLUMN - 1, 4), c.number) << c.meaning;
    }

    // With the tutorials on, the title is left alone.
    run.tutorial_on = 1;
    run.screen_line[3] = 1;
    service_call_log().clear();
    scroll(+22);
    EXPECT_EQ(run.screen_line[3], 23);
    for (const ServiceCall& call : service_call_log()) EXPECT_NE(call.function, 5);
}

TEST_F(ServicesInProcess, F9TogglesScreen1AndItsSecondPageAndBringsOtherScreensBack) {
    define_screens(FILE_LINES);
    run.current_screen = 1;
    run.tutorial_page = 0;
    toggle_screen1_page();
    EXPECT_EQ(run.tutorial_page, 1);
    EXPECT_EQ(run.current_screen, 1);
    toggle_screen1_page();
    EXPECT_EQ(run.tutorial_page, 0);
    EXPECT_EQ(run.current_screen, 1);

    // From another screen the key does not open the second page: it returns to screen 1 and sets a
    // page left at 1 back to 0.
    run.current_screen = 3;
    run.tutorial_page = 1;
    toggle_screen1_page();
    EXPECT_EQ(run.current_screen, 1);
    EXPECT_EQ(run.tutorial_page, 0);
}


// A check point takes the keys of the services and gives every other key
// back, in its order, for the program's own input (a dialog that follows).
TEST_F(ServicesInProcess, CheckPointLeavesOtherKeysForTheProgramInTheirOrder) {
    define_screens(FILE_LINES);
    run.current_screen = 1;
    // Enables the traps; until then F2 would not be a key of the services. The screens are defined
    // first so that F2 has a screen 2 to show.
    start_services();
    // Keys put back this way are read in the order they were given: 'y', F2, Enter. F2 stands in
    // the middle, so the check point has to pass over 'y' to reach it and still return 'y' ahead
    // of Enter.
    key_unread(Key{0, 'y'});
    key_unread(Key{SCAN_F2, 0});
    key_unread(Key{SCAN_ENTER, 13});
    check_point();
    EXPECT_EQ(run.current_screen, 2) << "F2 is the services' key";
    Key first = key_wait();
    Key second = key_wait();
    EXPECT_EQ(first.ch, 'y');
    EXPECT_EQ(second.scan, SCAN_ENTER);
    EXPECT_EQ(second.ch, 13);
    // Also shows that the first check point gave each key back once and kept none to return later.
    check_point();  // nothing waits now: a later check point finds nothing
    Key rest{};
    EXPECT_FALSE(key_poll(rest));
}

}  // namespace
}  // namespace vx
