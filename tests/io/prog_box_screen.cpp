// Draws a framed box with highlighted text on screen 1 through the screen
// library, then reads keys until Alt-0 or the end of input, and ends the way
// the dispatcher does: a closing line on row 24 and the cursor placed on row
// 23 (at the end the shell goes on below the closing line all the same).
//
//   prog_box_screen KEYFILE   (VX_DRIVE_C names the service drive)
//
// Every key read is written to KEYFILE as a line "scan ch"; the end of input
// as "end".
#include <cstdio>
#include <string>

#include "common/program.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "screen/screen.h"

namespace {

std::string key_file;

// The box: rows 5 to 11, columns 10 to 60.
constexpr int TOP = 5, BOTTOM = 11, LEFT = 10, RIGHT = 60;
constexpr int16_t NORMAL = 0x17, HIGHLIGHT = 0x1E, FRAME = 0x1F;

void steps() {
    int16_t result = 0;
    vx::service_bind(2, result);
    if (result != 0) {
        std::fprintf(stderr, "prog_box_screen: the screen service on C: cannot be bound\n");
        vx::end_program(2);
    }
    vx::screen_define(1, 2, 0, FRAME, HIGHLIGHT, NORMAL, "", result);
    const std::string inner(RIGHT - LEFT - 1, '\xCD');
    vx::screen_write(1, TOP, LEFT, FRAME, "\xC9" + inner + "\xBB");
    for (int r = TOP + 1; r < BOTTOM; ++r) {
        vx::screen_write(1, static_cast<int16_t>(r), LEFT, FRAME, "\xBA" + std::string(RIGHT - LEFT - 1, ' ') + "\xBA");
    }
    vx::screen_write(1, BOTTOM, LEFT, FRAME, "\xC8" + inner + "\xBC");
    vx::screen_write_marked(1, 8, 20, HIGHLIGHT, NORMAL, "Plan \x08VORTALINE\x08 ready \xB2\x10\x11");
    vx::screen_write(1, 24, 1, NORMAL, "closing line on row 24");
    vx::screen_show(1);
    vx::console_place_cursor(23, 1, false);

    FILE* f = std::fopen(key_file.c_str(), "w");
    for (;;) {
        const vx::Key k = vx::key_wait();
        if (f) {
            if (k.end_of_input)
                std::fprintf(f, "end\n");
            else
                std::fprintf(f, "%d %d\n", k.scan, k.ch);
            std::fflush(f);
        }
        if (k.end_of_input || k.scan == vx::SCAN_ALT_0) break;
    }
    if (f) std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    key_file = argc > 1 ? argv[1] : "/dev/null";
    return vx::run_program("prog_box_screen", argc, argv, steps);
}
