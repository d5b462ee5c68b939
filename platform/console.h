// The text console: 80 columns by 25 rows of code page 437 characters with an
// attribute each (low nibble foreground, high nibble background), the border
// colour, and a cursor that the programs keep hidden.
//
// The console owns the physical display: the 80 x 25 cells that the screen
// service copies the displayed screen into, and that the dispatcher's title
// screen and the fatal messages write directly. Two backends draw it: the
// terminal (ncursesw, on the normal screen, never an alternate one) and none
// (headless: the cells are kept, nothing is drawn). VX_DISPLAY=none|terminal
// chooses; by default the terminal is used when standard input and output are
// both a terminal. The terminal's modes are restored on every way out.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vx {

inline constexpr int CONSOLE_ROWS = 25;
inline constexpr int CONSOLE_COLUMNS = 80;

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};
using CellRow = std::array<Cell, CONSOLE_COLUMNS>;
using CellGrid = std::array<CellRow, CONSOLE_ROWS>;

enum class DisplayBackend { none, terminal };

// Starts the console once per program (later calls do nothing).
void console_start();
DisplayBackend console_backend();

// The displayed cells; rows and columns from 0 here. Call console_refresh()
// after changing them.
CellGrid& console_cells();
void console_set_border(uint8_t attr);
uint8_t console_border();
void console_refresh();

// Direct console output; rows 1 to 25, columns 1 to 80, clipped at the edge.
void console_clear(uint8_t attr);
void console_write(int row, int column, std::string_view cp437_text, uint8_t attr);
void console_place_cursor(int row, int column, bool visible);

// Restores the terminal (raw input off, colours reset, the cursor shown: at
// its last place for a hand-over, below the screen's last written row when
// the program ends). Safe to call more than once and from a signal path.
void console_end();

}  // namespace vx
