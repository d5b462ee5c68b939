// The operator services of the generator and the optimizer: the keys, screen
// switching, scrolling, the screen-1 page, tunes, the clock and countdown,
// the error trap and the one abort path. The dispatcher calls the screen,
// scroll, page and tune actions from its own key loop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
void clock_tick();
void draw_box_frame();

// Shows the message box on the second page of screen 1, beeps, waits for a
// key and hands over to VX-STR or VX-UTL. Never returns.
[[noreturn]] void abort_run(std::string_view message);

// The SYSTEM ERROR message for run-time error `number`.
std::string runtime_error_message(int number);

}  // namespace vx
