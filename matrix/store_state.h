// The state of the matrix store, and the paging routines that keep it.
//
// Notes on the design. These hold whenever no store routine is running:
//
//  1. Entries. One stored element is an entry: a column number (1..C) and an
//     8-byte value. Entries are numbered 1..N in row order and, within a row, in
//     strictly increasing column order. Entries are never removed; an element
//     set to zero keeps its entry with value 0.
//  2. Row table. Word k (k = 0..R) is the number of entries in row numbers 1..k
//     (row number = caller's row + 1); word 0 = 0 and word R = N. Row number k
//     holds the entries (word k-1) + 1 .. (word k).
//  3. The file is a row of 10-byte entry slots after the header and the table
//     area: slot e lies at 8 + T + 10e whatever the page capacity. Only the
//     header and the table area are kept in memory whole; they reach the file at
//     close only.
//  4. Pages. Page p is the slots p*P .. p*P + P - 1 (P = page capacity; slot 0
//     is never an entry). Exactly one page is in memory, the current page; it is
//     the only place where entries can differ from the file, and then `page
//     modified` is set. The other pages on the file are up to date.
//  5. Page transfers move the used part of a page: slots p*P .. min(N, p*P+P-1).
//     A page is written back when it is modified and another page is needed, and
//     at close. Slot 0 goes to the file as zeros.
//  6. An insertion that no longer fits its page ripples through every later
//     page: each is read from the file and written back shifted by the entries
//     carried over from the page before (the scratch slot of the original
//     layout, here a carry of slots), until nothing is carried.
//  7. Source copy. A row update keeps a copy of its source row's entries
//     (column and value) so that the next update from the same row needs no
//     page transfer. The copy is dropped by every routine that stores into that
//     row, and by open and close; insertions into other rows move entry numbers
//     but never change a row's contents, so the copy stays true.
//  8. Walk. Between two matrix_next calls of one row the walk keeps the row, the
//     cursor (last entry number visited) and the walk end (the row's last entry
//     number). Every other routine ends the walk. `same page walk` is set once
//     the rest of the row lies in the current page, so the walk needs no checks.
//  9. Bound. N never exceeds MATRIX_ENTRY_LIMIT (32767: entry numbers are 16-bit
//     signed words). An insertion beyond it is refused, nothing is changed, and
//     the sticky `overflowed` flag is raised until the next open.
// 10. Encodings. Values in memory and on the file are value bits (value_codec.h)
//     in the store's encoding: IEEE double when the coprocessor flag of the
//     drive's sector 0 is 1, else program double. The zero threshold is held in
//     the same encoding; a value whose magnitude bits are at or below it reads 0.
//     Arithmetic is IEEE double precision: in program-double mode the operands
//     pass through the same boundary conversions as in IEEE mode.
//
//  States:  closed --matrix_open (status 0)--> open --matrix_close--> closed
//           open: any routine; a walk lives only across consecutive matrix_next.
#pragma once

#include <cstdint>
#include <vector>

#include "matrix/matrix.h"
#include "matrix/matrix_file.h"
#include "matrix/value_codec.h"
#include "platform/files.h"

namespace vx::matrix_store {

enum class Encoding {
    ieee,     // coprocessor flag 1: IEEE doubles
    program,  // any other flag: program doubles
};

// One entry slot of a row copy or a merge.
struct Slot {
    uint16_t column;  // column number 1..C
    uint64_t value;   // value bits, store's encoding
};

struct Store {
    BinaryFile file;        // the open VX.MAT
    bool is_open = false;   // a store is open (between matrix_open and matrix_close)
    bool io_failed = false; // a page transfer failed: close writes nothing more
    int rows = 0;           // R
    int columns = 0;        // C
    int entries = 0;        // N, 0..MATRIX_ENTRY_LIMIT
    int page_capacity = 0;  // P = floor(B / 10) - 1, at least 1
    std::vector<int> row_table;  // R + 1 words, as in note 2

    int current_page = 0;   // number of the page in memory
    int first_slot = 0;     // current_page * P
    int last_slot = 0;      // current_page * P + P - 1
    bool page_modified = false;  // an entry of the current page differs from the file
    std::vector<uint16_t> page_column;  // P column numbers, slot first_slot + i at i
    std::vector<uint64_t> page_value;   // P value bits, likewise

    bool walk_active = false;    // a matrix_next walk is in progress
    int walk_row = 0;            // caller's row of the walk
    int cursor = 0;              // entry number last visited
    int walk_end = 0;            // last entry number of the walked row
    bool same_page_walk = false; // the rest of the walked row lies in the current page

    uint64_t zero_threshold = 0;       // store's encoding
    Encoding encoding = Encoding::ieee;
    uint64_t sign_mask = IEEE_SIGN_BIT;  // IEEE bit 63, program double bit 55
    bool overflowed = false;           // an entry was refused (note 8); sticky until open

    long page_reads = 0;   // page transfers from the file since open
    long page_writes = 0;  // page transfers to the file since open

    // Working lists, kept to spare allocations in the row operations.
    std::vector<uint8_t> transfer;  // bytes of one page transfer
    std::vector<uint8_t> carry;     // entry slots (10 bytes each) carried through a ripple
    int source_copy_row = -1;       // row number whose entries source_copy holds, or -1 (note 7)
    std::vector<Slot> source_copy;  // that row's entries in column order
    std::vector<Slot> terms;        // source terms of a row update
    std::vector<Slot> merged;       // new contents of a target range
};

Store& the_store();

// Page transfers (notes 4, 5).
void load_page(Store& s, int page);
void write_back(Store& s);

// Index in the page arrays of entry slot e, bringing its page in first.
inline int slot_index(Store& s, int e) {
    if (e < s.first_slot || e > s.last_slot) load_page(s, e / s.page_capacity);
    return e - s.first_slot;
}

// The entry number of the first entry of row number k whose column number is at
// least `column`, or (word k) + 1 when there is none. Leaves that entry's page
// in memory when there is one.
int row_lower_bound(Store& s, int k, int column);

// Replaces entries a..b (b = a - 1: none) of row number k by the `count` slots
// of `slots`, count > b - a + 1: the entries behind move up, ripple through
// later pages as needed, and N and the row table grow. The caller has checked
// the bound.
void splice(Store& s, int k, int a, int b, const Slot* slots, int count);

// Drops the source copy when it is of row number k (note 7).
inline void row_changed(Store& s, int k) {
    if (s.source_copy_row == k) s.source_copy_row = -1;
}

// The encoding-dependent pieces.
inline bool at_or_below_threshold(const Store& s, uint64_t v) { return (v & ~s.sign_mask) <= s.zero_threshold; }
inline uint64_t thresholded(const Store& s, uint64_t v) { return at_or_below_threshold(s, v) ? 0 : v; }
// Stored value bits as the IEEE double the arithmetic works on.
inline double decode(const Store& s, uint64_t v) {
    return std::bit_cast<double>(s.encoding == Encoding::ieee ? v : program_to_ieee(v));
}
// An IEEE result as stored value bits.
inline uint64_t encode(const Store& s, double x) {
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    return s.encoding == Encoding::ieee ? bits : ieee_to_program(bits);
}

}  // namespace vx::matrix_store
