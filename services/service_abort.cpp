// The one abort path of the generator and the optimizer, and the run-time
// error trap that leads into it.
//
//   operator abort (F10), a program's own fatal finding, a run-time error
//     --> abort_run: box on the second page of screen 1, three beeps,
//         "Hit any KEY", wait, unlock the screens, close every file
//     --> session_mode 1 to 9: VX-STR with return_flag 99, handoff_code 0
//         otherwise:           VX-UTL with handoff_code 6
//
// The hand-over can fail (the next program is not there: run-time error 53).
// The abort path must not then lead into itself again through the error
// trap: the terminal is restored, the message and the program's name go to
// standard error and the program ends with ABORT_FAILED_STATUS. The same
// holds for a run-time error raised while the box is being shown.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/numforms.h"
#include "common/program.h"
#include "common/runstate.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/speaker.h"
#include "screen/screen.h"
#include "services/services.h"

namespace vx {

namespace {

constexpr char BOX_TOP_LEFT = '\xC9', BOX_TOP_RIGHT = '\xBB';
constexpr char BOX_BOTTOM_LEFT = '\xC8', BOX_BOTTOM_RIGHT = '\xBC';
constexpr char BOX_HORIZONTAL = '\xCD', BOX_VERTICAL = '\xBA';
constexpr char HIGHLIGHT_TOGGLE = '\x08';

// The three beeps: each 900 Hz for 3 ticks, 700 Hz for 4, silence for 10.
struct Beep {
    double frequency;
    double ticks;
};
constexpr Beep BEEP_SEQUENCE[] = {{900, 3}, {700, 4}, {SILENT_FREQUENCY, 10}};
constexpr int BEEP_COUNT = 3;

bool g_aborting = false;
AbortCleanup g_cleanup = nullptr;
std::string g_abort_message;

// The message as the operator reads it, without the highlight toggles.
std::string plain_message(std::string_view message) {
    std::string text;
    for (char c : message) {
        if (c != HIGHLIGHT_TOGGLE) text += c;
    }
    return text;
}

[[noreturn]] void stop_without_hand_over(const std::string& reason) {
    finish_shutdown_hooks();  // the terminal first, so that the lines below stay readable
    close_all_files();
    std::fprintf(stderr, "%s: %s\n", program_name().c_str(), plain_message(g_abort_message).c_str());
    std::fprintf(stderr, "%s: %s\n", program_name().c_str(), reason.c_str());
    std::fflush(stderr);
    end_program(ABORT_FAILED_STATUS);
}

// The message centred in the 70 columns of the box: 35 minus half its
// length blanks in front (none for a message wider than the box), then
// padded and cut to 70.
std::string centred_message(std::string_view message) {
    const int lead = BOX_INNER_WIDTH / 2 - static_cast<int>(message.size()) / 2;
    std::string text(static_cast<size_t>(lead > 0 ? lead : 0), ' ');
    text += message;
    return pad_cut(text, BOX_INNER_WIDTH);
}

// Steps 1 to 7 of the abort: the box, the wait, the clearing up.
void show_abort_box() {
    const int16_t attr = run.screen_colour[BOX_SCREEN_INDEX];
    const int16_t highlight = run.screen_highlight[BOX_SCREEN_INDEX];

    // 1. Screen 1, its second page.
    run.current_screen = 1;
    screen_show(1);
    run.tutorial_page = 1;
    screen_second_page();

    // 2. The box, the message, the beeps.
    draw_box_frame();
    screen_write_marked(1, MESSAGE_ROW, MESSAGE_COLUMN, highlight, attr, centred_message(g_abort_message));
    for (int i = 0; i < BEEP_COUNT; ++i) {
        for (const Beep& b : BEEP_SEQUENCE) play_tone(b.frequency, b.ticks);
    }

    // 3. The line under the message; the cursor stays hidden.
    screen_write_marked(1, HIT_KEY_ROW, HIT_KEY_COLUMN, highlight, attr, HIT_ANY_KEY_LINE);
    console_start();
    console_place_cursor(HIT_KEY_ROW, HIT_KEY_COLUMN, false);

    // 4. Any key (or the end of the input) goes on; the key itself is dropped.
    (void)key_wait();

    // 5. Every locked screen is unlocked.
    const int last = run.screen_count < 10 ? run.screen_count : 10;
    for (int k = 1; k <= last; ++k) run.screen_line[k] = static_cast<int16_t>(std::abs(run.screen_line[k]));

    // 6. No tune file, no countdown, no open file.
    run.tune_state = 0;
    run.countdown = 0;
    close_all_files();

    // 7. Screen 1 from its line (the result does not matter here).
    int16_t result = 0;
    screen_goto_line(1, run.screen_line[1], result);
}

}  // namespace

void set_abort_cleanup(AbortCleanup cleanup) { g_cleanup = cleanup; }

std::string runtime_error_message(int number) { return std::string(SYSTEM_ERROR_MESSAGE) + number_text(number); }

void draw_box_frame() {
    const int16_t attr = run.screen_colour[BOX_SCREEN_INDEX];
    const std::string top = BOX_TOP_LEFT + std::string(BOX_INNER_WIDTH, BOX_HORIZONTAL) + BOX_TOP_RIGHT;
    const std::string side = BOX_VERTICAL + std::string(BOX_INNER_WIDTH, ' ') + BOX_VERTICAL;
    const std::string bottom = BOX_BOTTOM_LEFT + std::string(BOX_INNER_WIDTH, BOX_HORIZONTAL) + BOX_BOTTOM_RIGHT;
    screen_write(1, BOX_TOP_ROW, BOX_COLUMN, attr, top);
    for (int16_t row = BOX_TOP_ROW + 1; row < BOX_BOTTOM_ROW; ++row) screen_write(1, row, BOX_COLUMN, attr, side);
    screen_write(1, BOX_BOTTOM_ROW, BOX_COLUMN, attr, bottom);
}

void abort_run(std::string_view message) {
    if (g_aborting) {
        // A run-time error inside the abort path itself.
        stop_without_hand_over("the abort could not be completed: " + plain_message(message));
    }
    g_aborting = true;
    g_abort_message = std::string(message);
    try {
        if (g_cleanup != nullptr) g_cleanup();
        show_abort_box();
    } catch (const RuntimeError& e) {
        stop_without_hand_over("the abort box could not be shown: " + describe_error(e.number, e.detail));
    }

    // 8. Back to the session or to the utility menu.
    try {
        if (run.session_mode > 0 && run.session_mode < 10) {
            run.return_flag = ABORT_RETURN_FLAG;
            run.handoff_code = 0;
            start_program(NEXT_PROGRAM_SESSION);
        }
        run.handoff_code = ABORT_UTILITY_CODE;
        start_program(NEXT_PROGRAM_UTILITY);
    } catch (const RuntimeError& e) {
        stop_without_hand_over(describe_error(e.number, e.detail));
    }
}

}  // namespace vx
