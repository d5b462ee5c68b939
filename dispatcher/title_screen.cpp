// show_title_screen: the title screen drawn straight on the console, with
// its logo, texts and frame, and the two tunes when tune_record is 1. The
// tunes play in the background (their first command is MB): the start goes
// on while they sound. At a terminal the title stays up a moment, or until
// a key, so that the planner sees it before the plan menu covers it.
#include <array>
#include <string>

#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "dispatcher/texts.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "platform/timer.h"

namespace vx {

namespace {

constexpr int LOGO_ROW = 7, LOGO_COLUMN = 21, LOGO_COLOUR = 12, TEXT_COLOUR = 15;
constexpr int FIRST_WORD_ROW = 7, FIRST_WORD_COLUMN = 21;
constexpr int PRODUCT_ROW = 13, PRODUCT_COLUMN = 44;
constexpr int SERIES_ROW = 14, SERIES_COLUMN = 44;
constexpr int SUBTITLE_ROW = 16, SUBTITLE_COLUMN = 35;
constexpr int FRAME_TOP = 5, FRAME_BOTTOM = 23, FRAME_LEFT = 10, FRAME_RIGHT = 70;
constexpr double TITLE_SECONDS = 2;  // how long the title stays up at a terminal without a key

// The logo, 11 rows by 20 columns: the letters V and X in blocks (#), the X
// raised two rows above the V, and "TM" after the X's lower end.
constexpr std::array<std::string_view, 11> LOGO = {
    "          ##    ##  ",
    "          ##    ##  ",
    "##     ##  ##  ##   ",
    "##     ##   ####    ",
    "##     ##    ##     ",
    " ##   ##    ####    ",
    " ##   ##   ##  ##   ",
    "  ## ##   ##    ##  ",
    "  ## ##   ##    ##TM",
    "   ###              ",
    "    #               ",
};

constexpr char BLOCK = '\xB2';
constexpr char FRAME_TOP_LEFT = '\xC9', FRAME_TOP_RIGHT = '\xBB', FRAME_BOTTOM_LEFT = '\xC8',
               FRAME_BOTTOM_RIGHT = '\xBC', FRAME_HORIZONTAL = '\xCD', FRAME_VERTICAL = '\xBA';

void draw_logo() {
    const uint8_t attr = console_colour(LOGO_COLOUR);
    for (size_t i = 0; i < LOGO.size(); ++i) {
        std::string row(LOGO[i]);
        for (char& c : row) {
            if (c == '#') c = BLOCK;
        }
        console_write(LOGO_ROW + static_cast<int>(i), LOGO_COLUMN, row, attr);
    }
}

void draw_texts() {
    const uint8_t attr = console_colour(TEXT_COLOUR);
    console_write(FIRST_WORD_ROW, FIRST_WORD_COLUMN, TITLE_FIRST_WORD, attr);
    console_write(PRODUCT_ROW, PRODUCT_COLUMN, TITLE_PRODUCT, attr);
    console_write(SERIES_ROW, SERIES_COLUMN, TITLE_SERIES, attr);
    console_write(SUBTITLE_ROW, SUBTITLE_COLUMN, TITLE_SUBTITLE, attr);
}

void draw_frame() {
    const uint8_t attr = console_colour(run.text_fg);
    const std::string horizontal(FRAME_RIGHT - FRAME_LEFT - 1, FRAME_HORIZONTAL);
    console_write(FRAME_TOP, FRAME_LEFT, std::string(1, FRAME_TOP_LEFT) + horizontal + FRAME_TOP_RIGHT, attr);
    for (int row = FRAME_TOP + 1; row < FRAME_BOTTOM; ++row) {
        console_write(row, FRAME_LEFT, std::string(1, FRAME_VERTICAL), attr);
        console_write(row, FRAME_RIGHT, std::string(1, FRAME_VERTICAL), attr);
    }
    console_write(FRAME_BOTTOM, FRAME_LEFT, std::string(1, FRAME_BOTTOM_LEFT) + horizontal + FRAME_BOTTOM_RIGHT,
                  attr);
}

// At a terminal the title stays up TITLE_SECONDS; a key pressed meanwhile
// ends the wait and is taken, and Ctrl-C ends the program at once (the key
// wait takes it). Headless, or with a key script, nothing waits.
void hold_the_title() {
    if (!keys_from_terminal()) return;
    const double until = monotonic_seconds() + TITLE_SECONDS;
    Key key;
    for (double left = TITLE_SECONDS; left > 0; left = until - monotonic_seconds()) {
        if (key_wait_for(left, key)) return;
    }
}

}  // namespace

void show_title_screen() {
    const bool tunes = run.tune_record == 1;
    if (tunes) play_music(TITLE_TUNE_BEFORE_LOGO);
    draw_logo();
    console_refresh();
    if (tunes) play_music(TITLE_TUNE_AFTER_LOGO);
    draw_texts();
    draw_frame();
    console_place_cursor(FRAME_BOTTOM, FRAME_LEFT, false);
    console_refresh();
    hold_the_title();
}

}  // namespace vx
