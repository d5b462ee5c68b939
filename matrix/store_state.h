// The state of the matrix store: the whole tableau in memory, VX.MAT read
// whole at open and written whole at close.
//
// Notes on the design. These hold whenever no store routine is running:
//
//  1. Entries. One stored element is an entry: a column number (1..C) and an
//     8-byte value. Entries are never removed; an element set to zero keeps
//     its entry with value 0. On the file they are numbered 1..N in row order
//     and, within a row, in increasing column order (matrix_file.h); in memory
//     an entry is a cell of its row and has no number.
//  2. Blocks. The columns of a row are cut into runs of BLOCK_COLUMNS (64):
//     caller's column c lies in block c / 64 of its row, at lane c % 64. A
//     block that holds an entry is a record of 64 value slots and a word of 64
//     stored flags, numbered from 1; a block without one does not exist. Block
//     0 is the empty block: no stored flags, every lane 0, never written. The
//     directory gives, for every row and block, the block's number, or 0 when
//     it does not exist (so that a look-up lands on the empty block). A block,
//     once made, stays with its row and block until close.
//  3. Cells. A lane whose stored flag is clear holds value bits 0. So the
//     absent elements of a source row read as 0 in the row operations, and an
//     insertion writes its value into a lane that already holds 0. Finding,
//     reading or inserting an element is a directory look-up and a flag test
//     (a read looks at the value only when the flag is set: the flags of all
//     blocks lie together, their values far apart): nothing in the store
//     moves on an insertion.
//  4. Count. N (`entries`) is the number of stored flags set (row by row in
//     `row_entries`), and never passes
//     MATRIX_ENTRY_LIMIT (32767: entry numbers are 16-bit signed words of the
//     file). So there are never more than 32767 blocks, and a block number
//     fits a word. An operation that would pass the bound is refused before
//     anything changes (a row update counts its insertions first) and then
//     calls the overflow action, or raises run-time error 6 without one.
//     (A row update may make a block for a target block that does not exist
//     and take it back when it gained no entry: block 32768 at the most.)
//  5. File. The file is held open from open to close. Open reads the header
//     and, for a file of the store's shape, the row table and every entry
//     (refusing a file that does not hold together); close writes the header,
//     the table area and every entry slot in one write from offset 0 and
//     never shortens the file. After close_all_files() (a hand-over, the error
//     trap) the handle is gone but the store is not: close opens the file
//     again by its name and writes it. A close whose write fails raises its
//     run-time error and leaves the store open and as it was; the file's
//     header is then spoiled (an entry count beyond the bound), so that no
//     later open takes a half-written file for a tableau. Discard closes the
//     file without a write (its caller deletes it next).
//  6. Walk. Between two matrix_next calls of one row the walk keeps the row
//     and the next caller's column to look at. Every other routine ends it.
//     A loop over matrix_row_entries (row_walk.h) is such a walk, one
//     matrix_next a step: its body calls no other store routine.
//  7. Encodings. Values in memory and on the file are value bits
//     (value_codec.h) in the store's encoding: IEEE double when the
//     coprocessor flag of the drive's sector 0 is 1, else program double. The
//     zero threshold is held in the same encoding; a value whose magnitude
//     bits are at or below it reads 0. Arithmetic is IEEE double precision:
//     in program-double mode the operands pass through the same boundary
//     conversions as in IEEE mode.
//
//  States:  closed --matrix_open (status 0)--> open --matrix_close--> closed
//           open --matrix_discard--> closed
//           open: any routine; a walk lives only across consecutive matrix_next;
//           a close that fails stays open.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "matrix/matrix_file.h"
#include "matrix/value_codec.h"
#include "platform/files.h"

namespace vx::matrix_store {

inline constexpr int BLOCK_COLUMNS = 64;
inline constexpr int BLOCK_SHIFT = 6;

enum class Encoding {
    ieee,     // coprocessor flag 1: IEEE doubles
    program,  // any other flag: program doubles
};

struct Store {
    BinaryFile file;         // the open VX.MAT (closed by close_all_files, note 5)
    std::string file_name;   // its DOS name, to open it again at close
    bool is_open = false;    // a store is open (from matrix_open to a matrix_close that wrote or a matrix_discard)
    int rows = 0;            // R, 0 while no store is open (no row is in range)
    int columns = 0;         // C, 0 while no store is open
    int entries = 0;         // N, 0..MATRIX_ENTRY_LIMIT
    int blocks_per_row = 0;  // ceil(C / 64)

    std::vector<uint16_t> directory;  // R x blocks_per_row: block number, or 0 (note 2)
    std::vector<uint64_t> flags;      // per block from block 0: bit i set = lane i holds an entry
    // A block starts on a 64-byte cache line, so that no group of four lanes
    // that the row passes load and store at once is split across two lines.
    struct alignas(64) Block {
        uint64_t lanes[BLOCK_COLUMNS];  // value bits, 0 in lanes without an entry
    };
    std::vector<Block> blocks;  // from block 0
    std::vector<int> row_entries;     // per row: its entries (their sum is N)

    bool walk_active = false;  // a matrix_next walk is in progress
    int walk_row = 0;          // caller's row of the walk
    int walk_column = 0;       // the next caller's column the walk looks at

    uint64_t zero_threshold = 0;  // store's encoding
    // The magnitudes m (sign cleared) that a read gives out as they are: m -
    // exact_low <= exact_span. In IEEE mode those above the zero threshold
    // that the program double holds exactly; none in program-double mode.
    uint64_t exact_low = ~uint64_t{0};
    uint64_t exact_span = 0;
    Encoding encoding = Encoding::ieee;
    uint64_t sign_mask = IEEE_SIGN_BIT;  // IEEE bit 63, program double bit 55
    uint64_t magnitude_mask = ~IEEE_SIGN_BIT;  // ~sign_mask, kept for the reads
    bool overflowed = false;             // an operation was refused at the bound since open
};

// The one store of the program.
extern Store g_store;
inline Store& the_store() { return g_store; }

// The directory word of (row, block), both in range (the index, below
// 32767 x 512, is a 32-bit word).
inline uint16_t& directory_word(Store& s, unsigned row, unsigned block) {
    return s.directory[row * static_cast<unsigned>(s.blocks_per_row) + block];
}
// The first value slot of block number b (0 the empty block).
inline uint64_t* block_values(Store& s, unsigned b) { return s.blocks[b].lanes; }

// The value slot of element (row, col), or nullptr when it holds no entry.
inline uint64_t* stored_cell(Store& s, unsigned row, unsigned col) {
    const uint16_t id = directory_word(s, row, col >> BLOCK_SHIFT);
    const unsigned lane = col & (BLOCK_COLUMNS - 1);
    if (((s.flags[id] >> lane) & 1) == 0) return nullptr;
    return block_values(s, id) + lane;
}

// A new block for (row, block) that does not exist, all lanes 0 and no flags;
// its number.
uint16_t make_block(Store& s, int row, int block);

// Makes element (row, col) an entry holding `value`; the caller has checked
// that it is absent and that the bound leaves room.
void insert_cell(Store& s, int row, int col, uint64_t value);

// Empties the store for R rows and C columns (the directory for every block,
// room reserved for the blocks of 32767 entries). False when memory for it
// cannot be had.
bool allocate_store(Store& s, int rows, int columns);

// Takes the row table and entries of a file of the store's shape (header
// already read); false when they do not hold together. Reads the file.
bool read_store_file(Store& s, const MatrixHeader& header);
// Writes the whole store to its file from offset 0 (note 5); raises the
// run-time error of a failed write after spoiling the header.
void write_store_file(Store& s);

// The rules of the store's encoding as plain values: loops that store value
// bits into the blocks work on a copy, which such a store cannot change.
struct ValueRules {
    Encoding encoding;
    uint64_t sign_mask;
    uint64_t zero_threshold;
};
inline ValueRules rules_of(const Store& s) { return ValueRules{s.encoding, s.sign_mask, s.zero_threshold}; }

// The encoding-dependent pieces, for the store or its rules.
template <typename Rules>
inline bool at_or_below_threshold(const Rules& r, uint64_t v) {
    return (v & ~r.sign_mask) <= r.zero_threshold;
}
template <typename Rules>
inline uint64_t thresholded(const Rules& r, uint64_t v) {
    return at_or_below_threshold(r, v) ? 0 : v;
}
// Stored value bits as the IEEE double the arithmetic works on.
template <typename Rules>
inline double decode(const Rules& r, uint64_t v) {
    return std::bit_cast<double>(r.encoding == Encoding::ieee ? v : program_to_ieee(v));
}
// An IEEE result as stored value bits.
template <typename Rules>
inline uint64_t encode(const Rules& r, double x) {
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    return r.encoding == Encoding::ieee ? bits : ieee_to_program(bits);
}

// --- what every routine does at its boundary -----------------------------

// (a row or column below 0 is a large unsigned number: out of range)
inline bool row_in_range(const Store& s, unsigned row) { return row < static_cast<unsigned>(s.rows); }
inline bool column_in_range(const Store& s, unsigned col) { return col < static_cast<unsigned>(s.columns); }

inline void end_walk(Store& s) { s.walk_active = false; }

// The program double of a caller's double; run-time error 6 beyond its range.
uint64_t program_of(double x);

// A caller's value taken in: its program double in the store's encoding.
// `zero` for a zero argument (exponent byte 2 or less).
struct Argument {
    bool zero;
    uint64_t stored;  // 0 for a zero argument
};

inline Argument take_in(const Store& s, double x) {
    const uint64_t program = program_of(x);
    if (is_zero_argument(program)) return Argument{true, 0};
    return Argument{false, s.encoding == Encoding::ieee ? program_to_ieee(program) : program};
}

// The caller's double of stored value bits above the zero threshold: the
// value of their program double.
inline double value_out(const Store& s, uint64_t v) {
    return s.encoding == Encoding::ieee ? ieee_value_out(v) : program_bits_to_double(v);
}
// A stored value given out: 0 at or below the zero threshold, else
// value_out. Most values come out as they are (exact_low, exact_span); the
// rare ones, below the program double's range or beyond it, and every value
// in program-double mode, take the full way.
double give_out_rare(const Store& s, uint64_t v);
inline double give_out(const Store& s, uint64_t v) {
    if ((v & s.magnitude_mask) - s.exact_low <= s.exact_span) return std::bit_cast<double>(v);
    return give_out_rare(s, v);
}

// exact_low and exact_span for the store's encoding and threshold.
void set_exact_range(Store& s);

// The store refused an operation beyond its bound, having changed nothing:
// the overflow action, or run-time error 6 without one (note 4).
void refuse_overflow(Store& s);

// The passes of the IEEE row update, which give the same value bits: entry
// by entry, four lanes at a time in SSE2 registers (every x86-64), or in AVX2
// registers. A store takes the fastest pass of the processor unless another
// one is chosen (false when the processor lacks it).
enum class RowPass { entries, sse2, avx2 };
RowPass fastest_row_pass();
bool choose_row_pass(RowPass pass);

// The lanes of block b that lie in caller's columns first..last.
inline uint64_t lanes_in_range(int b, int first, int last) {
    const int lo = first - b * BLOCK_COLUMNS > 0 ? first - b * BLOCK_COLUMNS : 0;
    const int hi = last - b * BLOCK_COLUMNS < BLOCK_COLUMNS - 1 ? last - b * BLOCK_COLUMNS : BLOCK_COLUMNS - 1;
    if (lo > hi) return 0;
    const uint64_t upto = hi == BLOCK_COLUMNS - 1 ? ~uint64_t{0} : (uint64_t{1} << (hi + 1)) - 1;
    return upto & ~((uint64_t{1} << lo) - 1);
}

}  // namespace vx::matrix_store
