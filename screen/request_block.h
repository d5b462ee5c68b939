// The screen service's sector 0 and request block: one byte layout, two uses.
//
// The service drive's sector 0 (VXSVC.IMG, 1024 bytes: the sector, then the
// start of the drive's allocation table) is the service's own request block:
// the block is the live copy of the sector, so every field below sits at the
// same offset in both. Words are little-endian; several lie at odd offsets.
//
//   Offset      Width  Field
//   000h        3      jump to the boot code (EB 3C 90)
//   003h        8      identification "TulvaneS", compared byte for byte
//   00Bh        2      bytes per sector (512)
//   00Dh        1      sectors per cluster (1)
//   00Eh        2      reserved sectors (1)
//   010h        1      allocation tables (1)
//   011h        2      root directory entries (16)
//   013h        2      total sectors (2)
//   015h        1      media descriptor (FDh, the same as the check byte)
//   016h        2      sectors per allocation table (1)
//   020h        2      screen addressed by the request
//   022h        2      current attribute pair (high byte highlight, low byte normal)
//   024h        2      column x 2 of a text request (byte offset within a row)
//   026h        2      row of a text request / first file line of a file request
//   029h        1      text attribute
//   02Ah        1      highlight attribute
//   02Bh        1      style byte (set by screen definition when nonzero)
//   02Ch        2      frame attribute (its low byte colours the frame-line writes)
//   02Eh        2      displayed screen (0 = none of the numbered screens)
//   030h        4      far address of the caller's text (offset, segment)
//   034h        2      text length
//   036h        2      coprocessor flag / figure (byte in the sector, read as a word)
//   038h        2      offset of the request block within the service segment
//   03Ah        2      service segment
//   03Eh        2      offset of the request handler within the service segment
//   040h        2      working-memory size in paragraphs
//   042h        2      working-memory segment
//   058h        1      display kind (set by screen definition when nonzero)
//   059h        1      reload flag: 1 = take the file name afresh, 0 = only reposition
//   05Ah        2      display controller port: 3D4h colour, 3B4h monochrome
//   05Eh        2      base video segment: B000h monochrome, B800h colour
//   05Eh + 2s   2      video segment of screen s (s = 1 to 8)
//   074h + 2s   2      buffered flag of screen s: nonzero = no video memory of its own
//   08Ah + 2s   2      attribute pair of screen s
//   0A0h + 2s   2      offset (in the service segment) of screen s's file-name buffer
//   0BDh        2      number of screens
//   0BFh        2      capacity figure
//   0C5h        2      figure 5
//   0C7h        2      figure 6
//   200h        1      first byte of the allocation table: the check byte FDh
//
// In the service segment (the in-process memory of the service stand-in) the
// block lies at paragraph (segment + block offset / 16), that is at byte
// (block offset / 16) x 16 of the segment, and the file-name buffers lie
// wherever their offsets say.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx {

inline constexpr char SERVICE_IDENTIFICATION[] = "TulvaneS";
inline constexpr size_t SERVICE_IDENTIFICATION_LENGTH = 8;
inline constexpr uint8_t SERVICE_CHECK_BYTE = 0xFD;
inline constexpr int MAX_SCREENS = 8;

namespace rb {

inline constexpr size_t JUMP = 0x00;
inline constexpr size_t IDENTIFICATION = 0x03;
inline constexpr size_t BYTES_PER_SECTOR = 0x0B;
inline constexpr size_t SECTORS_PER_CLUSTER = 0x0D;
inline constexpr size_t RESERVED_SECTORS = 0x0E;
inline constexpr size_t TABLE_COUNT = 0x10;
inline constexpr size_t ROOT_ENTRIES = 0x11;
inline constexpr size_t TOTAL_SECTORS = 0x13;
inline constexpr size_t MEDIA_DESCRIPTOR = 0x15;
inline constexpr size_t SECTORS_PER_TABLE = 0x16;

inline constexpr size_t SCREEN = 0x20;
inline constexpr size_t CURRENT_PAIR = 0x22;
inline constexpr size_t COLUMN_X2 = 0x24;
inline constexpr size_t ROW = 0x26;
inline constexpr size_t TEXT_ATTR = 0x29;
inline constexpr size_t HIGHLIGHT_ATTR = 0x2A;
inline constexpr size_t STYLE_BYTE = 0x2B;
inline constexpr size_t FRAME_ATTR = 0x2C;
inline constexpr size_t DISPLAYED_SCREEN = 0x2E;
inline constexpr size_t TEXT_ADDRESS = 0x30;
inline constexpr size_t TEXT_LENGTH = 0x34;
inline constexpr size_t COPROCESSOR = 0x36;
inline constexpr size_t BLOCK_OFFSET = 0x38;
inline constexpr size_t SERVICE_SEGMENT = 0x3A;
inline constexpr size_t HANDLER_OFFSET = 0x3E;
inline constexpr size_t WORKING_MEMORY_SIZE = 0x40;
inline constexpr size_t WORKING_MEMORY_SEGMENT = 0x42;
inline constexpr size_t DISPLAY_KIND = 0x58;
inline constexpr size_t RELOAD_FLAG = 0x59;
inline constexpr size_t CONTROLLER_PORT = 0x5A;
inline constexpr size_t BASE_VIDEO_SEGMENT = 0x5E;
inline constexpr size_t SCREEN_COUNT = 0xBD;
inline constexpr size_t CAPACITY = 0xBF;
inline constexpr size_t FIGURE_5 = 0xC5;
inline constexpr size_t FIGURE_6 = 0xC7;
inline constexpr size_t CHECK_BYTE = 0x200;

// The four tables indexed by screen number s (1 to 8).
constexpr size_t video_segment(int s) { return 0x5E + 2 * static_cast<size_t>(s); }
constexpr size_t buffered_flag(int s) { return 0x74 + 2 * static_cast<size_t>(s); }
constexpr size_t attribute_pair(int s) { return 0x8A + 2 * static_cast<size_t>(s); }
constexpr size_t name_buffer(int s) { return 0xA0 + 2 * static_cast<size_t>(s); }

// The live copy: the sector and the start of the allocation table.
inline constexpr size_t BLOCK_SIZE = 0x400;

}  // namespace rb

// Adapter ports.
inline constexpr uint16_t COLOUR_CONTROLLER_PORT = 0x3D4;
inline constexpr uint16_t MONO_CONTROLLER_PORT = 0x3B4;
inline constexpr uint16_t COLOUR_MODE_PORT = 0x3D8;
inline constexpr uint16_t COLOUR_SELECT_PORT = 0x3D9;
inline constexpr uint8_t MODE_TEXT80_NO_BLINK = 0x09;
inline constexpr uint16_t MONO_VIDEO_SEGMENT = 0xB000;
inline constexpr uint16_t COLOUR_VIDEO_SEGMENT = 0xB800;

// Little-endian access to a byte area.
inline uint16_t get_word(const uint8_t* p, size_t at) {
    return static_cast<uint16_t>(p[at] | (p[at + 1] << 8));
}
inline void put_word(uint8_t* p, size_t at, uint16_t value) {
    p[at] = static_cast<uint8_t>(value & 0xFF);
    p[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace vx
