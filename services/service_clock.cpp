// The once-a-second clock in the top right-hand corner of screen 1: the
// time of day, or while an estimate runs, the seconds still to go.
#include <string>

#include "common/numforms.h"
#include "common/runstate.h"
#include "platform/timer.h"
#include "screen/screen.h"
#include "services/services.h"

namespace vx {

namespace {

constexpr char LEFT_ARROW = '\x11';
constexpr char RIGHT_ARROW = '\x10';
constexpr std::string_view COUNTDOWN_LABEL = " SEC=";
constexpr size_t SECONDS_WIDTH = 7;

std::string g_last_text;

std::string clock_text() { return LEFT_ARROW + std::string("  ") + time_of_day() + "  " + RIGHT_ARROW; }

// The seconds in the general numeric text form, cut before the decimal point
// (unless the point is the first character), padded and cut to 7.
std::string countdown_text(float seconds) {
    std::string text = number_text(seconds);
    const size_t point = text.find('.');
    if (point != std::string::npos && point > 0) text.resize(point);
    text = (text + "      ").substr(0, SECONDS_WIDTH);
    return LEFT_ARROW + std::string(COUNTDOWN_LABEL) + text + RIGHT_ARROW;
}

}  // namespace

const std::string& last_clock_text() { return g_last_text; }

void clock_tick() {
    g_last_text.clear();
    if (run.current_screen != 1) return;
    std::string text;
    if (run.countdown <= 0) {
        text = clock_text();
    } else {
        run.countdown = run.countdown - 1;
        if (run.countdown < 0) {
            run.countdown = 0;
            text = clock_text();
        } else {
            text = countdown_text(run.countdown);
        }
    }
    screen_write_displayed(CLOCK_ROW, CLOCK_COLUMN, CLOCK_ATTR, text);
    g_last_text = text;
}

}  // namespace vx
