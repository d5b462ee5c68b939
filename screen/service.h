// The screen service that stands in for the resident one.
//
// It lives in the program's own memory: a service segment holding the request
// block (the live copy of the service drive's sector 0, VXSVC.IMG) and the
// file-name buffers, nine pages of cells (screens 1 to 8 and the second page
// of screen 1), and a display adapter whose start address picks the page on
// the display. Its state comes from VXSCREEN.DAT in the drive's root when the
// library binds, and goes back there at every hand-off and program end (a
// shutdown hook), so the next program finds the screens as this one left them.
// Whenever the page on the display changes, or is written, its cells are
// copied to the console.
//
// States of the service within one program:
//
//   absent --service_load(drive)--> loaded      image in the block
//   loaded --service_start()-----> started      state file read, hook set,
//                                               console painted
//   started --service_load(same drive)--> started   fixed fields refreshed
//                                                   from the image, live ones kept
//   started --service_load(other drive) / service_stop(true)--> state saved, absent
//   started --shutdown hook--> state saved (the process then ends or is replaced)
//
// The request handler answers the six functions:
//   1 show the addressed screen's file from the row field's line (the name
//     afresh from its buffer when the reload flag is set); result 1 when that
//     line lies beyond the end of the file. Line 1 is never beyond the end: an
//     empty or missing file shows an empty page (result 0).
//   2 copy a buffered screen to the display (page 0 of video memory)
//   3 write text at row and column (08h toggles the highlight attribute)
//   4 switch the display to the second page of screen 1; writes addressed to
//     screen 1 then land on it until screen 1 itself is shown again. The
//     block's displayed screen becomes 0, so that showing screen 1 brings its
//     first page back.
//   5 write the addressed screen's title text: row 1, the title line
//   6 write text on whatever page is displayed
// Rows 2 to 23 show 22 file lines; row 24 is free; row 25 is the frame line.
// Function 1 paints rows 2 to 23 in the screen's attribute pair; with the
// reload flag it also recolours the title and frame lines in the frame
// attribute (when one has been set), keeping their text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/request_block.h"
#include "screen/service_state.h"

namespace vx {

// The service segment: 64 KiB, and room for a block that starts at its top.
inline constexpr size_t SERVICE_SEGMENT_BYTES = 0x10000 + rb::BLOCK_SIZE;
uint8_t* service_segment();
// Byte position of the request block in the service segment.
size_t service_block_position(uint16_t block_offset);

// Puts drive `drive`'s image into the request block. False when the image
// cannot be read (no drive, no file, short file).
bool service_load(int drive);
// Starts the loaded service: its state from VXSCREEN.DAT (fresh screens when
// the file is missing or damaged), the shutdown hook, the display.
void service_start();
// Saves the state (when `save`) and forgets everything: back to absent.
void service_stop(bool save);
bool service_started();

// Writes the state to VXSCREEN.DAT on the service drive; false when the
// service is not started. A state that cannot be written raises the run-time
// error of the write (61 disk full, 75 a directory or a device in its place,
// 57 an I/O error): the state is never lost without a word.
bool service_save_state();

// The far address of the caller's text: on this host the characters travel as
// a pointer beside the block (the dword at 30h stays 0).
void service_pass_text(const char* chars);

// The request handler: function 1 to 6, with the request block filled.
uint16_t service_request(int function);

// The display adapter's ports: byte writes, or word writes to the controller
// (index in the low byte, data in the high byte).
void adapter_out(uint16_t port, uint16_t value, int width_bits);

// What a test (or vx screens) can look at.
struct PortWrite {
    uint16_t port;
    uint16_t value;
    int width_bits;
    bool operator==(const PortWrite&) const = default;
};
struct ServiceCall {
    int function;
    int screen;
    int row;         // row, or first line for function 1
    int column;      // column (from the column x 2 field)
    int text_attr;
    int highlight_attr;
    int length;      // characters sent
    std::string text;
    int reload;
    uint16_t result;
};
// The logs hold the most recent few thousand entries.
// The state as it would be saved now (attribute pairs and buffered flags from
// the block, live fields from the block).
const ServiceState& service_state();
std::vector<PortWrite>& service_port_log();
std::vector<ServiceCall>& service_call_log();

}  // namespace vx
