// VX.MAT, the file of the matrix store: its byte layout and the checks that a
// file must pass before the store takes it.
//
// All words are 16-bit, least significant byte first. R rows, C columns,
// N entries, T = 2(R + 1) + 10 (the table area: row table and scratch slot).
//
//   offset            size          field
//   0                 word          reserved, 0
//   2                 word          R, rows of the store (last row index + 1)
//   4                 word          C, columns of the store (last column index + 1)
//   6                 word          N, entries stored
//   8                 (R+1) words   row table: word k = entries in row numbers 1..k; word 0 = 0
//   8 + 2(R+1)        10 bytes      scratch slot (written as zeros)
//   8 + T             10 bytes      entry slot 0, never used (written as zeros)
//   8 + T + 10e       10 bytes      entry e, e = 1..N
//
//   entry:  offset 0 word  column number = caller's column + 1 (1..C)
//           offset 2 8 bytes value (IEEE double or program double; the file
//                            does not say which, the coprocessor flag does)
//
// Entries follow in row order; within a row the column numbers increase strictly.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vx {

inline constexpr int MATRIX_HEADER_SIZE = 8;
inline constexpr int MATRIX_SLOT_SIZE = 10;
inline constexpr int MATRIX_SCRATCH_SIZE = 10;
// Entry numbers are 16-bit signed words: a store holds at most this many entries.
inline constexpr int MATRIX_ENTRY_LIMIT = 32767;

struct MatrixHeader {
    int reserved = 0;
    int rows = 0;     // R
    int columns = 0;  // C
    int entries = 0;  // N
};

// T = 2(R + 1) + 10.
constexpr int matrix_table_area(int rows) { return 2 * (rows + 1) + MATRIX_SCRATCH_SIZE; }
// File offset of entry slot e.
constexpr uint64_t matrix_slot_offset(int rows, int slot) {
    return static_cast<uint64_t>(MATRIX_HEADER_SIZE + matrix_table_area(rows)) +
           static_cast<uint64_t>(MATRIX_SLOT_SIZE) * static_cast<uint64_t>(slot);
}

// The 8 header bytes; words read unsigned.
MatrixHeader matrix_read_header(std::span<const uint8_t, MATRIX_HEADER_SIZE> bytes);

// Checks that a row table fits its header: word 0 = 0, words non-decreasing,
// the last word = N, and 0 <= N <= MATRIX_ENTRY_LIMIT. Returns an empty text when
// it fits, else what is wrong.
std::string matrix_check_row_table(const MatrixHeader& header, const std::vector<int>& row_table);

// Checks the N entry slots (entries 1..N, 10 bytes each, from `slots`) against
// the row table: every column number within 1..C and strictly increasing in each
// row. Returns an empty text when they fit, else what is wrong.
std::string matrix_check_entries(const MatrixHeader& header, const std::vector<int>& row_table,
                                 std::span<const uint8_t> slots);

}  // namespace vx
