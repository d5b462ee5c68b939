// The screen actions of the keys: screen selection, the second page of
// screen 1 and scrolling.
//
// screen_line[k] holds where screen k is shown from: 0 = no text file, n > 0
// = from line n, -n = from line n and locked (scrolling leaves it alone).
#include <cstdio>
#include <limits>

#include "common/numforms.h"
#include "common/runstate.h"
#include "common/start_constants.h"
#include "screen/screen.h"
#include "services/services.h"

namespace vx {

namespace {

constexpr int LINES_PER_PAGE = 22;

bool valid_screen(int k) { return k >= 1 && k < static_cast<int>(run.screen_line.size()); }

// The four-digit page number of a screen shown from line t.
std::string page_number_text(int t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", t / LINES_PER_PAGE + 1);
    return buf;
}

}  // namespace

void select_screen(int16_t screen) {
    run.current_screen = screen;
    screen_show(screen);
    run.tutorial_page = 0;
    if (run.current_screen <= 4 && run.tutorial_on != 0) {
        screen_write_status(run.current_screen, 1, pad_cut(TUTORIAL_NOTICE, 80));
    }
}

void toggle_screen1_page() {
    if (run.current_screen != 1) {
        select_screen(1);
        run.tutorial_page = 0;
        return;
    }
    run.tutorial_page = static_cast<int16_t>((run.tutorial_page + 1) % 2);
    if (run.tutorial_page == 0) {
        select_screen(1);
    } else {
        screen_second_page();
    }
}

void scroll(int delta) {
    const int k = run.current_screen;
    if (!valid_screen(k)) return;  // no screen has the keyboard yet
    const int line = run.screen_line[k];
    if (line < 0) return;  // locked
    if (line == 0) {       // no text: only show the screen again
        select_screen(run.current_screen);
        return;
    }

    int t = 1;
    if (delta == SCROLL_TOP) {
        run.screen_line[k] = 1;
    } else {
        t = line + delta;
        if (t < 1) t = 1;
    }
    // A line the record cannot hold lies beyond the end of any file.
    if (t > std::numeric_limits<int16_t>::max()) t = 1;

    // Beyond the end of the file: back to its first line. Once line 1 has
    // been asked for, the answer is taken as it is, so that a file the
    // service cannot show at all does not keep the program here.
    int16_t result = 0;
    screen_goto_line(run.current_screen, static_cast<int16_t>(t), result);
    while (result != 0 && t != 1) {
        t = 1;
        screen_goto_line(run.current_screen, static_cast<int16_t>(t), result);
    }

    if (run.tutorial_on == 0) screen_write_title(run.current_screen, PAGE_COLUMN, page_number_text(t));
    run.screen_line[k] = static_cast<int16_t>(t);
    select_screen(run.current_screen);
}

}  // namespace vx
