// The routines of the matrix store: open and close, and the element
// changes (the reads are inline in store_lookups.h, the row operations in
// store_row_operations.cpp).
#include <array>
#include <cmath>
#include <new>

#include "matrix/matrix.h"
#include "matrix/store_state.h"
#include "platform/errors.h"
#include "platform/sector.h"

namespace vx {

using namespace matrix_store;

namespace {

// Sector 0 fields of the screen service's drive used by the store.
constexpr size_t SECTOR_COPROCESSOR_FLAG = 0x36;  // byte: 1 = IEEE values

MatrixOverflowAction overflow_action = nullptr;

// Inserts element (row, col) with `value` bits, unless the store is full.
void insert_entry(Store& s, int row, int col, uint64_t value) {
    if (s.entries >= MATRIX_ENTRY_LIMIT) {
        refuse_overflow(s);
        return;
    }
    insert_cell(s, row, col, value);
}

}  // namespace

namespace matrix_store {

// The largest program double, (2 - 2^-55) x 2^126, comes out as the host
// double 2^127 and is taken back as itself; a double beyond that (infinities
// and NaN too) is no program double at all, and is the run time's overflow,
// as in the caller's own arithmetic.
uint64_t program_of(double x) {
    if (!(std::fabs(x) <= 0x1p127)) raise_error(ERR_OVERFLOW, "double beyond range for the matrix store");
    return double_to_program_bits(x);
}

void refuse_overflow(Store& s) {
    s.overflowed = true;
    if (overflow_action == nullptr) raise_error(ERR_OVERFLOW, "matrix store full: 32767 entries");
    overflow_action();
}

}  // namespace matrix_store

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
    s.magnitude_mask = ~s.sign_mask;
    s.zero_threshold = s.encoding == Encoding::ieee ? program_to_ieee(threshold) : threshold;
    set_exact_range(s);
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
    } catch (const std::bad_alloc&) {
        taken = false;  // no memory for the file's entries
    }
    if (!taken) {
        // (rows 0: no routine addresses a store that is not open)
        s.file.close();
        allocate_store(s, 0, 0);
        status = 1;
        return;
    }
    s.is_open = true;
}

namespace {

void close_store(Store& s) {
    s.file.close();
    s.is_open = false;
    allocate_store(s, 0, 0);
}

}  // namespace

void matrix_close() {
    Store& s = the_store();
    end_walk(s);
    if (!s.is_open) return;
    write_store_file(s);  // a failed write raises, and the store stays open
    close_store(s);
}

void matrix_discard() {
    Store& s = the_store();
    end_walk(s);
    if (!s.is_open) return;
    close_store(s);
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

void matrix_set_overflow_action(MatrixOverflowAction action) { overflow_action = action; }

bool matrix_overflowed() { return the_store().overflowed; }

int matrix_entry_count() {
    const Store& s = the_store();
    return s.is_open ? s.entries : 0;
}

}  // namespace vx
