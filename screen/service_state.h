// The screen service's state, and VXSCREEN.DAT, the file that carries it from
// one program of the session to the next.
//
// The service keeps nine pages of 80 x 25 cells: screens 1 to 8, and page 9,
// the second page of screen 1 (where boxed messages and dialogs are drawn).
// Beside each page: the file it shows and from which line, its attribute pair
// and whether it is buffered (no video memory of its own). The display shows
// one page at a time, chosen by the display adapter's start address.
//
// VXSCREEN.DAT lives in the root of the service drive. Layout (words
// little-endian):
//
//   Offset   Width      Field
//   0        8          "VXSCREEN"
//   8        2          format version (1)
//   10       2          page on the display: 0 none yet, 1-8 screen, 9 second page
//   12       2          display start address (in words)
//   14       1          mode-control register
//   15       1          colour-select register (low nibble: border colour)
//   16       2          page held by page 0 of video memory (0 none, 1-8, 9)
//   18       22         request block 20h..35h, the live request fields
//                       (the text address is kept as 0)
//   40       1          display kind (request block 58h)
//   41       1          reload flag (request block 59h)
//   42       2          0
//   44       9 x 4088   pages 1 to 9, each:
//                         +0     4000  cells row by row: character, attribute
//                         +4000  80    file name, padded with zero bytes
//                         +4080  2     first line shown (0 = no file shown yet)
//                         +4082  2     attribute pair (high highlight, low normal)
//                         +4084  2     buffered flag
//                         +4086  2     0
//   36836    4          sum of all bytes before it, modulo 2^32
//
// A file of another length, with another magic or version, or whose sum does
// not match, is damaged: the service then starts with fresh screens.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/console.h"

namespace vx {

inline constexpr const char* SCREEN_STATE_FILE_NAME = "VXSCREEN.DAT";
inline constexpr char SCREEN_STATE_MAGIC[] = "VXSCREEN";
inline constexpr uint16_t SCREEN_STATE_VERSION = 1;

inline constexpr int SECOND_PAGE = 9;   // page number of screen 1's second page
inline constexpr int PAGE_COUNT = 9;    // pages 1 to 9
inline constexpr size_t FILE_NAME_BUFFER_SIZE = 80;  // a zero byte always fits after the name

inline constexpr size_t STATE_HEADER_SIZE = 44;
inline constexpr size_t STATE_PAGE_SIZE = 4088;
inline constexpr size_t STATE_FILE_SIZE = STATE_HEADER_SIZE + PAGE_COUNT * STATE_PAGE_SIZE + 4;
inline constexpr size_t LIVE_FIELDS_FIRST = 0x20;  // request block 20h..35h
inline constexpr size_t LIVE_FIELDS_SIZE = 0x16;

inline constexpr uint8_t BLANK_ATTRIBUTE = 0x07;
inline constexpr uint16_t DEFAULT_ATTRIBUTE_PAIR = 0x0F07;  // bright white highlight, light grey text

struct ScreenPage {
    CellGrid cells{};              // rows 0..24 = rows 1..25
    std::string file_name;         // as the screen last took it from its file-name buffer
    int16_t first_line = 0;        // first file line shown; 0 = no file shown yet
    uint16_t attribute_pair = DEFAULT_ATTRIBUTE_PAIR;
    uint16_t buffered = 0;         // nonzero: no video memory of its own
};

struct ServiceState {
    std::array<ScreenPage, PAGE_COUNT + 1> pages{};  // [1..8] screens, [9] second page; [0] unused
    int visible_page = 0;          // page on the display: 0 none yet, 1-8, SECOND_PAGE
    uint16_t start_address = 0;    // display start address, in words
    uint8_t mode_control = 0;      // last value of the mode-control register
    uint8_t colour_select = 0;     // last value of the colour-select register
    int display_page_source = 0;   // page copied into page 0 of video memory (0 none)
    std::array<uint8_t, LIVE_FIELDS_SIZE> live_fields{};  // request block 20h..35h
    uint8_t display_kind = 0;      // request block 58h
    uint8_t reload_flag = 0;       // request block 59h
};

// Fresh screens: every cell a blank in light grey on black, no file, nothing
// on the display. make_fresh makes a state so where it is.
ServiceState fresh_service_state();
void make_fresh(ServiceState& state);

std::vector<uint8_t> encode_service_state(const ServiceState& state);
// False (and `state` untouched) when the bytes are no intact state file.
bool decode_service_state(std::span<const uint8_t> bytes, ServiceState& state);

// The text of a row without its trailing blanks (bytes as stored, code page 437).
std::string page_row_text(const ScreenPage& page, int row);

}  // namespace vx
