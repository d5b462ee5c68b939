// The console: the 80 x 25 cells, the border colour and the cursor, and the
// choice of the backend that shows them.
//
// The cells are always kept, whichever backend runs, so a headless program
// leaves the same cells as a terminal one and tests can read them. The
// terminal is taken at the first drawing and given back by a shutdown hook
// (hand-off and end), by atexit (any other exit) and by the signal handlers
// of the terminal backend. A program that goes on drawing after the hook ran
// (its hand-off failed) takes the terminal again.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace vx {

namespace {

struct ConsoleState {
    bool started = false;
    DisplayBackend backend = DisplayBackend::none;
    CellGrid cells{};
    uint8_t border = 0;
    int cursor_row = CONSOLE_ROWS;  // where the cursor stands (1-based); the last row until placed
    int cursor_column = 1;
    bool cursor_visible = false;
    bool hook_registered = false;   // a shutdown hook will give the terminal back
};
ConsoleState& state() {
    static ConsoleState s;
    return s;
}

DisplayBackend choose_backend() {
    const char* chosen = std::getenv("VX_DISPLAY");
    const bool both_terminals = ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
    if (chosen && *chosen) {
        const std::string v = chosen;
        if (v == "none") return DisplayBackend::none;
        if (v == "terminal") return DisplayBackend::terminal;
        std::fprintf(stderr, "VX_DISPLAY=%s is not known (none or terminal); using %s\n", chosen,
                     both_terminals ? "terminal" : "none");
    }
    return both_terminals ? DisplayBackend::terminal : DisplayBackend::none;
}

}  // namespace

void console_hold_terminal() {
    console_start();
    ConsoleState& s = state();
    if (s.backend != DisplayBackend::terminal) return;
    if (!s.hook_registered) {
        s.hook_registered = true;
        register_shutdown_hook([] {
            state().hook_registered = false;
            console_end();
        });
    }
    terminal_open();
}

void console_start() {
    ConsoleState& s = state();
    if (s.started) return;
    s.started = true;
    s.backend = choose_backend();
    if (s.backend == DisplayBackend::terminal) std::atexit([] { console_end(); });
}

DisplayBackend console_backend() {
    console_start();
    return state().backend;
}

CellGrid& console_cells() { return state().cells; }

void console_set_border(uint8_t attr) { state().border = attr & 0x0F; }
uint8_t console_border() { return state().border; }

void console_refresh() {
    console_start();
    ConsoleState& s = state();
    if (s.backend != DisplayBackend::terminal) return;
    console_hold_terminal();
    terminal_draw(s.cells, s.border, s.cursor_row, s.cursor_column, s.cursor_visible);
}

void console_clear(uint8_t attr) {
    for (auto& row : state().cells) row.fill(Cell{' ', attr});
    console_refresh();
}

void console_write(int row, int column, std::string_view cp437_text, uint8_t attr) {
    if (row < 1 || row > CONSOLE_ROWS) return;
    CellRow& cells = state().cells[static_cast<size_t>(row - 1)];
    for (size_t i = 0; i < cp437_text.size(); ++i) {
        const long c = column + static_cast<long>(i);
        if (c < 1) continue;
        if (c > CONSOLE_COLUMNS) break;
        cells[static_cast<size_t>(c - 1)] = Cell{static_cast<uint8_t>(cp437_text[i]), attr};
    }
    console_refresh();
}

void console_place_cursor(int row, int column, bool visible) {
    ConsoleState& s = state();
    s.cursor_row = std::clamp(row, 1, CONSOLE_ROWS);
    s.cursor_column = std::clamp(column, 1, CONSOLE_COLUMNS);
    s.cursor_visible = visible;
    console_refresh();
}

void console_end() {
    terminal_close(hand_over_in_progress() ? TerminalLeave::in_place : TerminalLeave::below);
}

}  // namespace vx
