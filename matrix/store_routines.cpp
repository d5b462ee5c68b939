// The routines of the matrix store: open and close, element access, the row
// walk and the two row operations of the simplex method.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "matrix/store_state.h"
#include "platform/errors.h"
#include "platform/sector.h"

namespace vx {

using namespace matrix_store;

namespace {

// Sector 0 fields of the screen service's drive used by the store.
constexpr size_t SECTOR_COPROCESSOR_FLAG = 0x36;  // byte: 1 = IEEE values

bool row_in_range(const Store& s, int row) { return s.is_open && row >= 0 && row < s.rows; }
bool column_in_range(const Store& s, int col) { return col >= 0 && col < s.columns; }

// A caller's value taken in: its program double, and that in the store's
// encoding. `zero` for a zero argument (exponent byte 2 or less).
struct Argument {
    bool zero;
    uint64_t stored;  // 0 for a zero argument
};

// The program double of a caller's double. The largest program double,
// (2 - 2^-55) x 2^126, comes out as the host double 2^127 and is taken back as
// itself; a double beyond that (infinities and NaN too) is no program double
// at all, and is the run time's overflow, as in the caller's own arithmetic.
uint64_t program_of(double x) {
    if (!(std::fabs(x) <= 0x1p127)) raise_error(ERR_OVERFLOW, "double beyond range for the matrix store");
    return double_to_program_bits(x);
}

Argument take_in(const Store& s, double x) {
    const uint64_t program = program_of(x);
    if (is_zero_argument(program)) return Argument{true, 0};
    return Argument{false, s.encoding == Encoding::ieee ? program_to_ieee(program) : program};
}

// A stored value given out: the zero threshold, then a program double.
double give_out(const Store& s, uint64_t v) {
    if (at_or_below_threshold(s, v)) return 0.0;
    return s.encoding == Encoding::ieee ? ieee_value_out(v) : program_bits_to_double(v);
}

void end_walk(Store& s) { s.walk_active = false; }

MatrixOverflowAction overflow_action = nullptr;

// The store refused an operation beyond its bound; nothing was changed.
void refuse_overflow(Store& s) {
    s.overflowed = true;
    if (overflow_action == nullptr) raise_error(ERR_OVERFLOW, "matrix store full: 32767 entries");
    overflow_action();
}

// Inserts element (row, col) with `value` bits, unless the store is full.
void insert_entry(Store& s, int row, int col, uint64_t value) {
    if (s.entries >= MATRIX_ENTRY_LIMIT) {
        refuse_overflow(s);
        return;
    }
    insert_cell(s, row, col, value);
}

// The lanes of block b that lie in columns first..last.
uint64_t lanes_in_range(int b, int first, int last) {
    const int lo = std::max(first - b * BLOCK_COLUMNS, 0);
    const int hi = std::min(last - b * BLOCK_COLUMNS, BLOCK_COLUMNS - 1);
    if (lo > hi) return 0;
    const uint64_t upto = hi == BLOCK_COLUMNS - 1 ? ~uint64_t{0} : (uint64_t{1} << (hi + 1)) - 1;
    return upto & ~((uint64_t{1} << lo) - 1);
}

}  // namespace

void matrix_open(const int16_t& drive, const std::string& file_name, const double& zero_threshold,
                 const int16_t& last_row, const int16_t& last_col, int16_t& status) {
    status = 0;
    const uint64_t threshold = program_of(zero_threshold);
    Store& s = the_store();
    if (s.is_open) matrix_close();
    s.overflowed = false;
    end_walk(s);

    // R and C must be words of the file: 0..32767.
    const int rows = last_row + 1;
    const int columns = last_col + 1;
    if (rows < 0 || columns < 0 || rows > MATRIX_ENTRY_LIMIT || columns > MATRIX_ENTRY_LIMIT) {
        status = 1;
        return;
    }
    const auto sector = read_sector0(drive);
    if (!sector) {
        status = 1;
        return;
    }
    // (the working memory that the sector describes is the service's; the
    // store keeps its own)
    s.encoding = (*sector)[SECTOR_COPROCESSOR_FLAG] == 1 ? Encoding::ieee : Encoding::program;
    s.sign_mask = s.encoding == Encoding::ieee ? IEEE_SIGN_BIT : PROGRAM_SIGN_BIT;
    s.zero_threshold = s.encoding == Encoding::ieee ? program_to_ieee(threshold) : threshold;
    if (!allocate_store(s, rows, columns)) {
        status = 1;
        return;
    }
    s.file_name = file_name;

    bool taken = true;
    try {
        if (s.file.open(file_name, true)) {
            std::array<uint8_t, MATRIX_HEADER_SIZE> head{};
            const size_t got = s.file.read_at(0, head);
            const MatrixHeader header = matrix_read_header(head);
            if (got == head.size() && header.rows == rows && header.columns == columns)
                taken = read_store_file(s, header);
            // otherwise an empty store over the old bytes, which are never read
        } else {
            taken = false;
        }
    } catch (const RuntimeError&) {
        taken = false;
    }
    if (!taken) {
        s.file.close();
        allocate_store(s, 0, 0);
        status = 1;
        return;
    }
    s.is_open = true;
}

void matrix_close() {
    Store& s = the_store();
    end_walk(s);
    if (!s.is_open) return;
    write_store_file(s);  // a failed write raises, and the store stays open
    s.file.close();
    s.is_open = false;
    allocate_store(s, 0, 0);
}

void matrix_get(const int16_t& row, const int16_t& col, double& value) {
    Store& s = the_store();
    end_walk(s);
    value = 0.0;
    if (!row_in_range(s, row) || !column_in_range(s, col)) return;
    if (const uint64_t* cell = stored_cell(s, row, col)) value = give_out(s, *cell);
}

void matrix_put(const int16_t& row, const int16_t& col, const double& value) {
    Store& s = the_store();
    end_walk(s);
    if (!row_in_range(s, row) || !column_in_range(s, col)) return;
    const Argument arg = take_in(s, value);
    if (uint64_t* cell = stored_cell(s, row, col))
        *cell = arg.stored;
    else if (!arg.zero)
        insert_entry(s, row, col, arg.stored);
}

void matrix_negate(const int16_t& row, const int16_t& col, double& value) {
    Store& s = the_store();
    end_walk(s);
    value = 0.0;
    if (!row_in_range(s, row) || !column_in_range(s, col)) return;
    uint64_t* cell = stored_cell(s, row, col);
    if (cell == nullptr) return;
    *cell ^= s.sign_mask;
    value = give_out(s, *cell);
}

void matrix_next(const int16_t& row, int16_t& col, double& value) {
    Store& s = the_store();
    if (!(s.walk_active && row == s.walk_row && col >= -1)) {
        // a fresh walk of the row
        end_walk(s);
        if (!row_in_range(s, row)) {
            col = -1;
            value = 0.0;
            return;
        }
        s.walk_active = true;
        s.walk_row = row;
        s.walk_column = 0;
    }
    // the next entry from the walk's column on; stored zeros and tiny values
    // are stepped over
    while (s.walk_column < s.columns) {
        const int b = s.walk_column >> BLOCK_SHIFT;
        const uint16_t id = directory_word(s, s.walk_row, b);
        const uint64_t lanes = id == 0 ? 0 : s.flags[id - 1] & (~uint64_t{0} << (s.walk_column & (BLOCK_COLUMNS - 1)));
        if (lanes == 0) {
            s.walk_column = (b + 1) * BLOCK_COLUMNS;
            continue;
        }
        const int lane = std::countr_zero(lanes);
        const int c = b * BLOCK_COLUMNS + lane;
        s.walk_column = c + 1;
        const uint64_t v = block_values(s, id - 1)[lane];
        if (at_or_below_threshold(s, v)) continue;
        col = static_cast<int16_t>(c);
        value = give_out(s, v);
        return;
    }
    end_walk(s);
    col = -1;
    value = 0.0;
}

void matrix_subtract(const int16_t& row, const int16_t& col, const double& value) {
    Store& s = the_store();
    end_walk(s);
    if (!row_in_range(s, row) || !column_in_range(s, col)) return;
    const Argument arg = take_in(s, value);
    if (arg.zero) return;
    const uint64_t negated = arg.stored ^ s.sign_mask;
    if (uint64_t* cell = stored_cell(s, row, col))
        *cell = thresholded(s, encode(s, decode(s, *cell) + decode(s, negated)));
    else
        insert_entry(s, row, col, negated);
}

void matrix_divide_range(const int16_t& row, const int16_t& first_col, const int16_t& last_col,
                         const double& divisor) {
    Store& s = the_store();
    end_walk(s);
    if (!row_in_range(s, row) || !column_in_range(s, first_col) || !column_in_range(s, last_col)) return;
    const Argument arg = take_in(s, divisor);
    if (arg.zero) return;
    const double d = decode(s, arg.stored);
    // one pass over the row's entries in the range
    for (int b = first_col >> BLOCK_SHIFT; b <= (last_col >> BLOCK_SHIFT); ++b) {
        const uint16_t id = directory_word(s, row, b);
        if (id == 0) continue;
        uint64_t* v = block_values(s, id - 1);
        for (uint64_t lanes = s.flags[id - 1] & lanes_in_range(b, first_col, last_col); lanes != 0; lanes &= lanes - 1) {
            const int lane = std::countr_zero(lanes);
            v[lane] = at_or_below_threshold(s, v[lane]) ? 0 : thresholded(s, encode(s, decode(s, v[lane]) / d));
        }
    }
}

namespace {

// The source term -(v x factor) of a source value, or 0 when v or the
// product is at or below the zero threshold (no term).
inline uint64_t update_term(const Store& s, uint64_t v, double f) {
    if (at_or_below_threshold(s, v)) return 0;
    const uint64_t w = encode(s, decode(s, v) * f);
    if (at_or_below_threshold(s, w)) return 0;
    return w ^ s.sign_mask;
}

// Whether the row update leaves the store within its bound: the entries it
// would add are counted before anything changes. Only near the bound are the
// terms themselves looked at.
bool update_fits(Store& s, int target, int source, int first, int last, double f) {
    int possible = 0;
    for (int b = first >> BLOCK_SHIFT; b <= (last >> BLOCK_SHIFT); ++b) {
        const uint16_t sid = directory_word(s, source, b);
        if (sid == 0) continue;
        const uint16_t tid = directory_word(s, target, b);
        possible += std::popcount(s.flags[sid - 1] & lanes_in_range(b, first, last) & ~(tid == 0 ? 0 : s.flags[tid - 1]));
    }
    if (s.entries + possible <= MATRIX_ENTRY_LIMIT) return true;
    int added = 0;
    for (int b = first >> BLOCK_SHIFT; b <= (last >> BLOCK_SHIFT); ++b) {
        const uint16_t sid = directory_word(s, source, b);
        if (sid == 0) continue;
        const uint16_t tid = directory_word(s, target, b);
        const uint64_t* sv = block_values(s, sid - 1);
        uint64_t lanes = s.flags[sid - 1] & lanes_in_range(b, first, last) & ~(tid == 0 ? 0 : s.flags[tid - 1]);
        for (; lanes != 0; lanes &= lanes - 1) added += update_term(s, sv[std::countr_zero(lanes)], f) != 0;
    }
    return s.entries + added <= MATRIX_ENTRY_LIMIT;
}

}  // namespace

// target(c) := target(c) - factor x source(c) for c in the range. The
// step-by-step rule searches both rows afresh for every column because its
// insertions move entries; here nothing moves, so one pass over the source
// row's entries in the range gives the same values and entries: each column
// is touched once, and its source value is read before its target is
// written (which matters when the two rows are one).
void matrix_update_row(const int16_t& target_row, const int16_t& source_row, const int16_t& first_col,
                       const int16_t& last_col, const double& factor) {
    Store& s = the_store();
    end_walk(s);
    if (!row_in_range(s, target_row) || !row_in_range(s, source_row) || !column_in_range(s, first_col) ||
        !column_in_range(s, last_col))
        return;
    const Argument arg = take_in(s, factor);
    if (arg.zero) return;
    const double f = decode(s, arg.stored);
    if (!update_fits(s, target_row, source_row, first_col, last_col, f)) {
        refuse_overflow(s);  // the row update as a whole: the store stays as it was
        return;
    }
    for (int b = first_col >> BLOCK_SHIFT; b <= (last_col >> BLOCK_SHIFT); ++b) {
        const uint16_t sid = directory_word(s, source_row, b);
        if (sid == 0) continue;
        const uint64_t* sv = block_values(s, sid - 1);
        uint16_t tid = directory_word(s, target_row, b);
        for (uint64_t lanes = s.flags[sid - 1] & lanes_in_range(b, first_col, last_col); lanes != 0;
             lanes &= lanes - 1) {
            const int lane = std::countr_zero(lanes);
            const uint64_t term = update_term(s, sv[lane], f);
            if (term == 0) continue;
            if (tid != 0 && ((s.flags[tid - 1] >> lane) & 1) != 0) {
                uint64_t& t = block_values(s, tid - 1)[lane];
                t = thresholded(s, encode(s, decode(s, t) + decode(s, term)));
            } else {
                insert_cell(s, target_row, b * BLOCK_COLUMNS + lane, term);
                tid = directory_word(s, target_row, b);
            }
        }
    }
}

void matrix_set_overflow_action(MatrixOverflowAction action) { overflow_action = action; }

bool matrix_overflowed() { return the_store().overflowed; }

int matrix_entry_count() {
    const Store& s = the_store();
    return s.is_open ? s.entries : 0;
}

}  // namespace vx
