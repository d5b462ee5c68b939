// The plan menu: the plan table's plans under Alt-1 to Alt-9 in screen 1,
// the keys of the menu, the hand-over of the chosen plan to VX-STR, and the
// end of the session with Alt-0.
#include <algorithm>
#include <string>

#include "common/numforms.h"
#include "common/program.h"
#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "dispatcher/texts.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "screen/screen.h"
#include "services/services.h"

namespace vx {

namespace {

constexpr int SELECT_FIRST = 1, SELECT_LAST = 9;  // Alt-1 .. Alt-9 choose a plan
constexpr int END_SELECTION = 10;                 // Alt-0
constexpr double CLOSING_TONE_HZ = 50;
constexpr double CLOSING_TONE_TICKS = 1;
constexpr int CURSOR_ROW = 23;
constexpr int MENU_ROWS = 22;  // rows 2 to 23 of screen 1 show the menu text

// The lines of the menu text; more than MENU_ROWS of them and the menu
// scrolls (menu_scroll).
int menu_lines = 0;

std::string menu_text_name() { return run.home_path + std::string(FILE_MENU_TEXT); }

// Row 24 under a menu text longer than screen 1: which of its lines are
// shown, and the keys that show the others.
void write_menu_lines_hint(int first) {
    if (menu_lines <= MENU_ROWS) return;
    const int last = std::min(first + MENU_ROWS - 1, menu_lines);
    std::string hint = "     menu lines " + std::to_string(first) + " to " + std::to_string(last) + " of " +
                       std::to_string(menu_lines);
    if (last < menu_lines) hint += "     Down, PgDn: more";
    if (first > 1) hint += "     Up, PgUp, Home: back";
    screen_write(ONE, CLOSING_ROW, ONE, run.main_colour, pad_cut(hint, 80));
}

// The scroll keys on the menu text while screen 1 shows it: the menu is
// locked against the services' scrolling (screen_line[1] negative), but a
// menu longer than the screen must let the planner reach its last plans and
// its Alt-0 line. It stops at its ends. False for every other key, and
// whenever screen 1 does not show the menu text (another screen, the
// tutorial pages).
bool menu_scroll(const Key& key) {
    if (run.current_screen != ONE || run.screen_line[1] >= 0 || menu_lines <= MENU_ROWS) return false;
    const int shown = -run.screen_line[1];
    int first = shown;
    switch (key.scan) {
    case SCAN_HOME: first = 1; break;
    case SCAN_UP: first = shown - 6; break;
    case SCAN_DOWN: first = shown + 6; break;
    case SCAN_PGUP: first = shown - MENU_ROWS; break;
    case SCAN_PGDN:
    case SCAN_END: first = shown + MENU_ROWS; break;
    default: return false;
    }
    first = std::clamp(first, 1, menu_lines - MENU_ROWS + 1);
    int16_t result = 0;
    screen_goto_line(ONE, static_cast<int16_t>(first), result);
    if (result == 0) run.screen_line[1] = static_cast<int16_t>(-first);
    write_menu_lines_hint(-run.screen_line[1]);
    return true;
}

// Step 4: the menu text in screen 1, locked, under the menu title.
void show_menu_text() {
    const std::string name = menu_text_name();
    screen_load_file(ONE, name);
    run.screen_file[1] = name;
    run.screen_line[1] = -1;
    screen_write_title(ONE, TITLE_COLUMN, pad_cut(MENU_TITLE, 64));
    // Row 24 is no line of the file: the closing line of an earlier session
    // would otherwise stand under the menu. It says so when the menu text
    // has more lines than the screen shows.
    screen_write(ONE, CLOSING_ROW, ONE, run.main_colour, BLANK_LINE);
    const std::string text = read_whole_file(name);
    menu_lines = static_cast<int>(text_lines(std::string_view(text).substr(0, text.find('\x1A'))).size());
    write_menu_lines_hint(1);
    screen_show(ONE);
}

// Step 8: the plan of the chosen slot, with its session file.
void choose_plan(int slot) {
    run.session_mode = 0;
    run.plan_number = run.plan_slot[static_cast<size_t>(slot)];
    run.scenario_number = 1;
    make_plan_names();
    const std::string session = session_file_name();
    if (!file_present(session)) {
        create_session(session);
    } else {
        open_session(session);
    }
}

// An Alt-digit: screen 1 with the prompt and the digit pressed.
void take_selection(int selection) {
    run.key_code = static_cast<int16_t>(selection);
    select_screen(ONE);
    screen_write_status(ONE, ONE, pad_cut(std::string(PLAN_PROMPT_DIGIT) + std::to_string(selection % 10), 80));
}

}  // namespace

std::string centred_closing_line() {
    const std::string indent(40 - CLOSING_LINE.size() / 2, ' ');
    return pad_cut(indent + std::string(CLOSING_LINE), 80);
}

void write_plan_prompt() {
    screen_write_status(ONE, ONE, pad_cut(PLAN_PROMPT, 80));
    if (run.tutorial_on != 0) screen_write_status(ONE, TUTORIAL_REMINDER_COLUMN, TUTORIAL_REMINDER);
}

void menu_key_loop() {
    for (;;) {
        const Key key = key_wait();
        if (key.end_of_input) {
            // The end of scripted input ends the session, as Alt-0 does with
            // the tutorials off: nothing more will ever be pressed.
            take_selection(END_SELECTION);
            return;
        }
        if (!key.extended()) continue;  // Enter and every key with a character
        if (menu_scroll(key)) continue;      // a menu longer than the screen
        if (menu_key_action(key)) continue;  // the screens, the page, scrolling, the tune
        const int c = key.scan;
        if (c == SCAN_ALT_H) {
            toggle_tutorials();
        } else if (c >= SCAN_ALT_1 && c <= SCAN_ALT_0) {
            take_selection(c - SCAN_ALT_1 + 1);
            if (run.tutorial_on != 1) return;
            show_tutorial_page(run.key_code);
        }
    }
}

void run_plan_menu() {
    keyboard_start();
    // An interrupt in the menu is the end of the input: the session ends as
    // with Alt-0 (CONTINUE.BAT written, VX.ATB deleted).
    take_interrupts(true);
    if (!file_present(run.data_path + std::string(FILE_PLAN_TABLE))) hand_over_without_plan_table();
    screen_write_status(ONE, TITLE_COLUMN, pad_cut(PLAN_TABLE_NOTICE, 64));
    if (read_plan_table() == 0) hand_over_without_plan_table();
    show_menu_text();
    for (;;) {
        write_plan_prompt();
        menu_key_loop();
        if (run.key_code < SELECT_FIRST || run.key_code > SELECT_LAST) end_session();
        if (run.plan_slot[static_cast<size_t>(run.key_code)] != 0) break;
    }
    choose_plan(run.key_code);
    hand_over_to_session();
}

void end_session() {
    write_continue_bat();
    screen_write(ONE, CLOSING_ROW, ONE, run.main_colour, centred_closing_line());
    delete_if_present(menu_text_name());
    screen_write_title(ONE, ONE, BLANK_LINE);
    play_tone(CLOSING_TONE_HZ, CLOSING_TONE_TICKS);
    console_place_cursor(CURSOR_ROW, ONE, false);
    end_program(0);
}

void hand_over_without_plan_table() {
    delete_if_present(menu_text_name());
    const std::string session = run.data_path + std::string(FILE_SESSION);
    if (file_present(session)) {
        open_session(session);
    } else {
        run.session_mode = -1;
    }
    hand_over_to_session();
}

void hand_over_to_session() {
    run.names_carried = -1;
    run.screen_line[1] = 1;
    run.tutorial_on = 0;
    run.handoff_code = HANDOFF_NEW_SESSION;
    start_program(PROGRAM_STR);
}

}  // namespace vx
