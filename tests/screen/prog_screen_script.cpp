// A small program of the suite's kind for the end-to-end tests: it binds the
// screen service on drive C:, defines screen 2 and shows it, and writes every
// key it is given there, one row each (key names highlighted, typed text as
// it came), until the end of input; then "END OF INPUT" on the frame line.
// Started with "/again" it only shows screen 2 and writes "SECOND RUN" on the
// free line, so a test can see that the screens crossed from one program to
// the next.
#include <cstdio>
#include <string>

#include "common/program.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "screen/screen.h"

namespace {

constexpr int16_t SCRIPT_SCREEN = 2;
constexpr int16_t FRAME_ATTR = 0x1F;
constexpr int16_t NORMAL_ATTR = 0x17;
constexpr int16_t HIGHLIGHT_ATTR = 0x1E;
constexpr int16_t FIRST_ROW = 2;
constexpr int16_t LAST_ROW = 23;
constexpr const char* TITLE = "KEY SCRIPT";
constexpr const char* END_TEXT = "END OF INPUT";
constexpr const char* SECOND_RUN_TEXT = "SECOND RUN";

std::string key_name(const vx::Key& key) {
    switch (key.scan) {
    case vx::SCAN_HOME: return "HOME";
    case vx::SCAN_UP: return "UP";
    case vx::SCAN_PGUP: return "PGUP";
    case vx::SCAN_LEFT: return "LEFT";
    case vx::SCAN_RIGHT: return "RIGHT";
    case vx::SCAN_END: return "END";
    case vx::SCAN_DOWN: return "DOWN";
    case vx::SCAN_PGDN: return "PGDN";
    case vx::SCAN_ALT_H: return "ALT-H";
    case vx::SCAN_ALT_0: return "ALT-0";
    default: break;
    }
    if (key.scan >= vx::SCAN_F1 && key.scan <= vx::SCAN_F10) return "F" + std::to_string(key.scan - vx::SCAN_F1 + 1);
    if (key.scan >= vx::SCAN_ALT_1 && key.scan < vx::SCAN_ALT_0)
        return "ALT-" + std::to_string(key.scan - vx::SCAN_ALT_1 + 1);
    return "SCAN " + std::to_string(key.scan);
}

int16_t g_row = FIRST_ROW;

void write_row(const std::string& text, bool highlighted) {
    if (g_row > LAST_ROW) return;
    const std::string shown = highlighted ? "\x08" + text + "\x08" : text;
    vx::screen_write_marked(SCRIPT_SCREEN, g_row, 1, HIGHLIGHT_ATTR, NORMAL_ATTR, shown);
    ++g_row;
}

void record_keys() {
    int16_t result = 0;
    vx::screen_define(SCRIPT_SCREEN, 0, 0, FRAME_ATTR, HIGHLIGHT_ATTR, NORMAL_ATTR, "", result);
    vx::screen_write_title(SCRIPT_SCREEN, 1, TITLE);
    vx::screen_show(SCRIPT_SCREEN);
    std::string typed;
    for (;;) {
        const vx::Key key = vx::key_wait();
        if (key.end_of_input) break;
        if (key.ch >= 32 && key.ch != 127) {
            typed += static_cast<char>(key.ch);
            continue;
        }
        if (!typed.empty()) write_row("typed: " + typed, false);
        typed.clear();
        write_row(key.ch == 13 ? "ENTER" : key_name(key), true);
    }
    if (!typed.empty()) write_row("typed: " + typed, false);
    vx::screen_write_status(SCRIPT_SCREEN, 1, END_TEXT);
}

void steps() {
    int16_t result = 1;
    vx::service_bind(2, result);
    if (result != 0) {
        std::fprintf(stderr, "prog_screen_script: no screen service on C:\n");
        vx::end_program(3);
    }
    if (vx::command_tail().find("/again") != std::string::npos) {
        vx::screen_show(SCRIPT_SCREEN);
        vx::screen_write(SCRIPT_SCREEN, 24, 1, NORMAL_ATTR, SECOND_RUN_TEXT);
        return;
    }
    record_keys();
}

}  // namespace

int main(int argc, char** argv) { return vx::run_program("VX-KEY", argc, argv, steps); }
