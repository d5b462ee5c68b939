// Turning the console's cells into escape sequences. A pure function of the
// cells, so that what reaches the terminal can be checked without one.
#include <string>

#include "platform/cp437.h"
#include "platform/terminal.h"

namespace vx {

namespace {

// The attribute nibbles number the colours as the PC adapter does (1 blue,
// 2 green, 4 red, 8 bright); ANSI numbers them 1 red, 2 green, 4 blue.
constexpr int ANSI_OF_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void move_to(std::string& out, int row, int column) {
    out += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

// The colour of the border as a background, or the terminal's own.
std::string border_sequence(uint8_t border) {
    const int colour = border & 0x0F;
    if (colour == 0) return "\x1b[0m";
    const int base = colour >= 8 ? 100 : 40;
    return "\x1b[0;" + std::to_string(base + ANSI_OF_PC[colour & 7]) + 'm';
}

}  // namespace

std::string terminal_attribute_sequence(uint8_t attr) {
    const int fg = attr & 0x0F;
    const int bg = attr >> 4;  // all sixteen: the adapter runs without blinking
    const int fg_code = (fg >= 8 ? 90 : 30) + ANSI_OF_PC[fg & 7];
    const int bg_code = (bg >= 8 ? 100 : 40) + ANSI_OF_PC[bg & 7];
    return "\x1b[0;" + std::to_string(fg_code) + ';' + std::to_string(bg_code) + 'm';
}

std::string terminal_render(const CellGrid& cells, const CellGrid* drawn, uint8_t border, int window_rows,
                            int window_columns) {
    std::string out;
    int current_attr = -1;  // unknown until the first sequence is sent
    for (int r = 0; r < CONSOLE_ROWS; ++r) {
        int next_column = -1;  // where the terminal's cursor stands after the last cell sent
        for (int c = 0; c < CONSOLE_COLUMNS; ++c) {
            const Cell& cell = cells[r][c];
            if (drawn && (*drawn)[r][c] == cell) continue;
            if (c != next_column) move_to(out, r + 1, c + 1);
            if (cell.attr != current_attr) {
                out += terminal_attribute_sequence(cell.attr);
                current_attr = cell.attr;
            }
            append_utf8(out, cp437_to_unicode(cell.ch));
            next_column = c + 1;
        }
        if (!drawn && window_columns > CONSOLE_COLUMNS) {
            // the window right of the cells: the border
            move_to(out, r + 1, CONSOLE_COLUMNS + 1);
            out += border_sequence(border);
            out += "\x1b[K";
            current_attr = -1;
        }
    }
    if (!drawn && window_rows > CONSOLE_ROWS) {
        move_to(out, CONSOLE_ROWS + 1, 1);
        out += border_sequence(border);
        out += "\x1b[J";
        current_attr = -1;
    }
    if (current_attr != -1 || !out.empty()) out += "\x1b[0m";
    return out;
}

}  // namespace vx
