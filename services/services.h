// The operator services of the generator and the optimizer: the keys, screen
// switching, scrolling, the screen-1 page, tunes, the clock and countdown,
// the error trap and the one abort path. The dispatcher calls the screen,
// scroll, page and tune actions from its own key loop.
//
// Life of the services in a program:
//
//   (not started) --start_services--> running
//   running --check_point--> pending key and timer actions run to their end
//   running --F10, a program's own abort, a run-time error--> abort_run
//   abort_run --start_program--> VX-STR or VX-UTL          never returns
//   abort_run --the hand-over cannot start--> terminal restored, the message
//             and the program's name on standard error, exit status 1
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// Binds the screen library, installs the error trap, resets the tune state,
// installs the clock and the keys (in this order).
void start_services();

// A check point: runs every pending key and timer action to its end (an
// action may hand over and never return). The programs call it at the start
// of their steps and in every long loop.
void check_point();

void select_screen(int16_t screen);
void toggle_screen1_page();
inline constexpr int SCROLL_TOP = 0;  // scroll(SCROLL_TOP) goes to the top
void scroll(int delta);               // -6, +6, -22, +22 or SCROLL_TOP
void play_next_tune();
// The action of an extended key in a program that reads the keyboard itself
// (the plan menu, the session and utility programs): F1 to F8 the screens
// (F5 to F8 where the service offers them), F9 the screen-1 page, Home, Up,
// Down, PgUp, PgDn and End the scrolling, Left the next tune. False, with
// nothing done, for any other key.
struct Key;
bool menu_key_action(const Key& key);
void clock_tick();
void draw_box_frame();

// Shows the message box on the second page of screen 1, beeps, waits for a
// key and hands over to VX-STR or VX-UTL. Never returns.
[[noreturn]] void abort_run(std::string_view message);

// A program's own closing action, run first by abort_run (before the box),
// whichever way the abort came: the generator and the optimizer close their
// matrix store there. nullptr: none.
using AbortCleanup = void (*)();
void set_abort_cleanup(AbortCleanup cleanup);

// The SYSTEM ERROR message for run-time error `number`.
std::string runtime_error_message(int number);

// ---------------------------------------------------------------------------
// The system's texts (08h switches the highlight on and off).

inline constexpr std::string_view OPERATOR_ABORT_MESSAGE =
    "<abort> \x08" "Operator Request to ABORT" "\x08" " has been detected";
inline constexpr std::string_view SYSTEM_ERROR_MESSAGE =
    "<abort> \x08" "SYSTEM ERROR" "\x08" " has been detected, ERR:=";  // + the number
inline constexpr std::string_view HIT_ANY_KEY_LINE =
    " ...............\x08" "Hit any KEY" "\x08" " to resume!!";
inline constexpr std::string_view TUTORIAL_NOTICE = "     TUTORIAL Messages  (Atl)-H to disable";
inline constexpr std::string_view TUNE_PREFIX = "MBL16T155";
inline constexpr std::string_view TUNE_FILE_NAME = "#TUNE";
inline constexpr std::string_view NEXT_PROGRAM_SESSION = "VX-STR";
inline constexpr std::string_view NEXT_PROGRAM_UTILITY = "VX-UTL";

// Places and figures.
inline constexpr int16_t CLOCK_ROW = 1;
inline constexpr int16_t CLOCK_COLUMN = 66;
inline constexpr int16_t CLOCK_ATTR = 14;
inline constexpr int16_t BOX_TOP_ROW = 12;
inline constexpr int16_t BOX_BOTTOM_ROW = 17;
inline constexpr int16_t BOX_COLUMN = 4;
inline constexpr int BOX_INNER_WIDTH = 70;
inline constexpr int16_t MESSAGE_ROW = 14;
inline constexpr int16_t MESSAGE_COLUMN = 6;
inline constexpr int16_t HIT_KEY_ROW = 16;
inline constexpr int16_t HIT_KEY_COLUMN = 34;
inline constexpr int16_t BOX_SCREEN_INDEX = 3;  // the box takes screen_colour[3] and screen_highlight[3]
inline constexpr int TUNE_RECORD_LENGTH = 64;
inline constexpr int16_t TUNE_LAST_RECORD = 74;   // records 1 to 74 are played in turn
inline constexpr int16_t ABORT_RETURN_FLAG = 99;  // return_flag for VX-STR after an abort
inline constexpr int16_t ABORT_UTILITY_CODE = 6;  // handoff_code for VX-UTL after an abort
inline constexpr int ABORT_FAILED_STATUS = 1;     // exit status when the abort cannot hand over

// ---------------------------------------------------------------------------
// The key table: what the services intercept and what each key does.

enum class KeyAction { select_screen, toggle_screen1_page, operator_abort, scroll, play_next_tune };

struct KeyTrap {
    int16_t trap;      // trap number: 1 to 14 the fixed keys, 15 to 20 the user keys
    bool user_key;     // a user key matches its shift state as well as its scan code
    uint8_t shift;     // user keys: 0 = no shift state, 40h = Caps Lock
    uint8_t scan;      // scan code of the key
    KeyAction action;
    int argument;      // the screen of select_screen, the delta of scroll
};

// Every key the services know, in trap-number order.
const std::vector<KeyTrap>& key_table();
// The keys start_services enabled, in the order it enabled them.
const std::vector<KeyTrap>& enabled_key_traps();
// True while the once-a-second timer runs (clock_enabled was 1 at the start).
bool clock_running();
// The text the last clock_tick wrote; empty when it wrote nothing.
const std::string& last_clock_text();

// The tune player: play_music unless a test puts another in its place
// (nullptr restores play_music).
using TunePlayer = void (*)(std::string_view tune);
void set_tune_player(TunePlayer player);

}  // namespace vx
