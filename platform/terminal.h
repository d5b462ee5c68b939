// The terminal backend of the console and the keyboard (internal to the host
// layer).
//
// The console is drawn with plain ANSI escape sequences on the terminal's
// normal screen: the 80 x 25 cells sit in the top left corner, the rest of the
// window is painted in the border colour. Nothing is ever cleared when a
// program takes the terminal over, so the next program of a session redraws
// the same cells without a flash, and what the last one leaves stays in the
// shell. Terminfo is used only to learn the byte sequences of the keys.
//
//   closed --terminal_open--> open (raw input, signal handlers)
//   open --terminal_draw--> drawn (cursor under our control)
//   open/drawn --terminal_close--> closed (modes restored, cursor shown, in
//         place for a hand-over, below the screen's last written row at the end)
//   any --fatal signal--> modes restored, signal raised again (Ctrl-C,
//         SIGTERM and SIGHUP are interrupts instead: platform/interrupt.h)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"

namespace vx {

// Renders the cells as escape sequences. With `drawn` given only the cells
// that differ from it are sent; otherwise every cell is sent and the window
// outside the 80 x 25 cells is painted in `border` (a colour 0 to 15; 0
// leaves it in the terminal's own background).
std::string terminal_render(const CellGrid& cells, const CellGrid* drawn, uint8_t border, int window_rows,
                            int window_columns);
// The select-graphic-rendition sequence of an attribute byte.
std::string terminal_attribute_sequence(uint8_t attr);

// The notice shown instead of the cells while the window is smaller than
// 80 x 25: its lines, each at most `columns` wide and at most `rows` of them
// (the words wrapped; a shorter text when the long one does not fit).
std::vector<std::string> terminal_notice_lines(int rows, int columns);
// True while that notice is up: the keys wait in the terminal, unread, until
// the cells are drawn again, so that none acts on a screen nobody sees.
bool terminal_notice_up();
// Waits about `timeout_ms` without reading anything; a resize ends it early.
void terminal_pause(int timeout_ms);

// Raw input and the signal handlers; safe to call again.
void terminal_open();
// Takes the terminal for the console's program: terminal_open, and the
// shutdown hook that gives it back (the keyboard calls it before reading).
void console_hold_terminal();
// Draws the cells and places the cursor (rows and columns from 1).
void terminal_draw(const CellGrid& cells, uint8_t border, int cursor_row, int cursor_column, bool cursor_visible);
// Restores the terminal and shows the cursor: at its last place when the
// next program of the session takes the terminal over (a hand-over), or, when
// the program ends, at the start of the row below the last row that holds a
// character, so that the shell's lines follow what the program leaves on the
// screen and never write over it (past row 25 the window scrolls).
enum class TerminalLeave { in_place, below };
void terminal_close(TerminalLeave leave);

// True once after the window changed its size (or the program came back from
// a stop); the caller redraws.
bool terminal_take_resize();

// Reads one byte of input, waiting at most `timeout_ms` (0 = do not wait).
// Returns 1 with a byte, 0 when none came in time, -1 at the end of input.
int terminal_read_byte(uint8_t& byte, int timeout_ms);

// Gives the terminal back from inside a signal handler (async-signal-safe).
void terminal_restore_from_signal();

// Rings the terminal bell.
void terminal_bell();

}  // namespace vx
