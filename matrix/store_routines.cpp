// The routines of the matrix store: open and close, element access, the row
// walk and the two row operations of the simplex method.
#include <algorithm>
#include <array>
#include <cmath>

#include "common/numforms.h"
#include "matrix/store_state.h"
#include "platform/errors.h"
#include "platform/sector.h"

namespace vx {

using namespace matrix_store;

namespace {

// Sector 0 fields of the screen service's drive used by the store.
constexpr size_t SECTOR_COPROCESSOR_FLAG = 0x36;  // byte: 1 = IEEE values
constexpr size_t SECTOR_WORK_PARAGRAPHS = 0x40;   // word: working memory in paragraphs
// (the working memory's segment at 42h is not needed: the store keeps its own)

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

void end_walk(Store& s) {
    s.walk_active = false;
    s.same_page_walk = false;
}

MatrixOverflowAction overflow_action = nullptr;

// The store refused an operation beyond its bound; nothing was changed.
void refuse_overflow(Store& s) {
    s.overflowed = true;
    if (overflow_action == nullptr) raise_error(ERR_OVERFLOW, "matrix store full: 32767 entries");
    overflow_action();
}

// Inserts one entry at entry number e of row number k, unless the store is full.
void insert_entry(Store& s, int k, int e, Slot slot) {
    if (s.entries >= MATRIX_ENTRY_LIMIT) {
        refuse_overflow(s);
        return;
    }
    splice(s, k, e, e - 1, &slot, 1);
}

// The row table as words of the table area, then the scratch slot as zeros.
std::vector<uint8_t> header_and_table(const Store& s) {
    std::vector<uint8_t> bytes(static_cast<size_t>(MATRIX_HEADER_SIZE + matrix_table_area(s.rows)), 0);
    put_word(&bytes[2], static_cast<int16_t>(s.rows));
    put_word(&bytes[4], static_cast<int16_t>(s.columns));
    put_word(&bytes[6], static_cast<int16_t>(s.entries));
    for (int k = 0; k <= s.rows; ++k)
        put_word(&bytes[static_cast<size_t>(MATRIX_HEADER_SIZE + 2 * k)], static_cast<int16_t>(s.row_table[k]));
    return bytes;
}

// Takes the file of the same shape: its row table and page 0. False when the
// file does not hold together (row table against header, or too short for N).
bool take_same_shape(Store& s, const MatrixHeader& header) {
    const int table_words = s.rows + 1;
    std::vector<uint8_t> table(static_cast<size_t>(2 * table_words));
    if (s.file.read_at(MATRIX_HEADER_SIZE, table) < table.size()) return false;
    std::vector<int> row_table(static_cast<size_t>(table_words));
    for (int k = 0; k < table_words; ++k) row_table[k] = table[2 * k] | (table[2 * k + 1] << 8);
    if (!matrix_check_row_table(header, row_table).empty()) return false;
    // every entry slot 1..N must be there, and every entry in its place
    std::vector<uint8_t> slots(static_cast<size_t>(header.entries) * MATRIX_SLOT_SIZE);
    if (s.file.read_at(matrix_slot_offset(s.rows, 1), slots) < slots.size()) return false;
    if (!matrix_check_entries(header, row_table, slots).empty()) return false;
    s.entries = header.entries;
    s.row_table = std::move(row_table);
    // page 0 (slot 0 is no entry)
    const int used = std::min(s.entries, s.page_capacity - 1);
    for (int e = 1; e <= used; ++e) {
        const uint8_t* p = &slots[static_cast<size_t>(e - 1) * MATRIX_SLOT_SIZE];
        s.page_column[e] = static_cast<uint16_t>(p[0] | (p[1] << 8));
        s.page_value[e] = load_value_bits(p + 2);
    }
    ++s.page_reads;
    return true;
}

// Where column number c of row number k stands: the entry number at or after
// it (the insertion point when the element is absent) and, when the element
// is stored, its slot in the page in memory (-1 otherwise).
struct Position {
    int entry;
    int slot;
};

Position locate(Store& s, int k, int c) {
    const int e = row_lower_bound(s, k, c);
    if (e <= s.row_table[k]) {
        const int i = slot_index(s, e);
        if (s.page_column[i] == c) return {e, i};
    }
    return {e, -1};
}

}  // namespace

void matrix_open(const int16_t& drive, const std::string& file_name, const double& zero_threshold,
                 const int16_t& last_row, const int16_t& last_col, int16_t& status) {
    status = 0;
    const uint64_t threshold = program_of(zero_threshold);
    Store& s = the_store();
    if (s.is_open) matrix_close();
    s.overflowed = false;
    s.io_failed = false;
    s.source_copy_row = -1;
    s.page_reads = s.page_writes = 0;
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
    // B = 16 x paragraphs as a 16-bit product; P = floor(B / 10) - 1.
    const unsigned paragraphs = (*sector)[SECTOR_WORK_PARAGRAPHS] | ((*sector)[SECTOR_WORK_PARAGRAPHS + 1] << 8);
    const unsigned block = (16u * paragraphs) & 0xFFFFu;
    const int capacity = static_cast<int>(block / 10) - 1;
    if (capacity < 1) {
        status = 1;
        return;
    }
    s.encoding = (*sector)[SECTOR_COPROCESSOR_FLAG] == 1 ? Encoding::ieee : Encoding::program;
    s.sign_mask = s.encoding == Encoding::ieee ? IEEE_SIGN_BIT : PROGRAM_SIGN_BIT;
    s.zero_threshold = s.encoding == Encoding::ieee ? program_to_ieee(threshold) : threshold;
    s.rows = rows;
    s.columns = columns;
    s.page_capacity = capacity;
    s.entries = 0;
    s.row_table.assign(static_cast<size_t>(rows) + 1, 0);
    s.current_page = 0;
    s.first_slot = 0;
    s.last_slot = capacity - 1;
    s.page_modified = false;
    s.page_column.assign(static_cast<size_t>(capacity), 0);
    s.page_value.assign(static_cast<size_t>(capacity), 0);

    try {
        if (!s.file.open(file_name, true)) {
            status = 1;
            return;
        }
        std::array<uint8_t, MATRIX_HEADER_SIZE> head{};
        const size_t got = s.file.read_at(0, head);
        const MatrixHeader header = matrix_read_header(head);
        if (got == head.size() && header.rows == rows && header.columns == columns) {
            if (!take_same_shape(s, header)) {
                s.file.close();
                status = 1;
                return;
            }
        }
        // otherwise an empty store over the old bytes, which are never read
    } catch (const RuntimeError&) {
        s.file.close();
        status = 1;
        return;
    }
    s.is_open = true;
}

void matrix_close() {
    Store& s = the_store();
    end_walk(s);
    if (!s.is_open) return;
    s.is_open = false;
    s.source_copy_row = -1;
    if (s.io_failed || !s.file.is_open()) {
        // after a failed transfer the entries in memory cannot be trusted to
        // fit the file; the header stays as it was, and the next open refuses
        // or replaces the file
        s.file.close();
        return;
    }
    try {
        if (s.page_modified) write_back(s);
        const std::vector<uint8_t> bytes = header_and_table(s);
        s.file.write_at(0, bytes);
    } catch (const RuntimeError&) {
        s.file.close();
        throw;
    }
    s.file.close();
}

void matrix_get(const int16_t& row, const int16_t& col, double& value) {
    Store& s = the_store();
    end_walk(s);
    value = 0.0;
    if (!row_in_range(s, row) || !column_in_range(s, col)) return;
    const int k = row + 1;
    const int c = col + 1;
    const Position p = locate(s, k, c);
    if (p.slot >= 0) value = give_out(s, s.page_value[p.slot]);
}

void matrix_put(const int16_t& row, const int16_t& col, const double& value) {
    Store& s = the_store();
    end_walk(s);
    if (!row_in_range(s, row) || !column_in_range(s, col)) return;
    const Argument arg = take_in(s, value);
    const int k = row + 1;
    const int c = col + 1;
    row_changed(s, k);
    const Position p = locate(s, k, c);
    if (p.slot >= 0) {
        s.page_value[p.slot] = arg.stored;
        s.page_modified = true;
    } else if (!arg.zero) {
        insert_entry(s, k, p.entry, Slot{static_cast<uint16_t>(c), arg.stored});
    }
}

void matrix_negate(const int16_t& row, const int16_t& col, double& value) {
    Store& s = the_store();
    end_walk(s);
    value = 0.0;
    if (!row_in_range(s, row) || !column_in_range(s, col)) return;
    const int k = row + 1;
    const int c = col + 1;
    const Position p = locate(s, k, c);
    if (p.slot < 0) return;
    row_changed(s, k);
    s.page_value[p.slot] ^= s.sign_mask;
    s.page_modified = true;
    value = give_out(s, s.page_value[p.slot]);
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
        s.cursor = s.row_table[row];
        s.walk_end = s.row_table[row + 1];
    }
    for (;;) {
        ++s.cursor;
        if (s.cursor > s.walk_end) {
            end_walk(s);
            col = -1;
            value = 0.0;
            return;
        }
        int i;
        if (s.same_page_walk) {
            i = s.cursor - s.first_slot;
        } else {
            i = slot_index(s, s.cursor);
            s.same_page_walk = s.walk_end <= s.last_slot;
        }
        const uint64_t v = s.page_value[i];
        if (at_or_below_threshold(s, v)) continue;  // stored zeros and tiny values are stepped over
        col = static_cast<int16_t>(s.page_column[i] - 1);
        value = give_out(s, v);
        return;
    }
}

void matrix_subtract(const int16_t& row, const int16_t& col, const double& value) {
    Store& s = the_store();
    end_walk(s);
    if (!row_in_range(s, row) || !column_in_range(s, col)) return;
    const Argument arg = take_in(s, value);
    if (arg.zero) return;
    const uint64_t negated = arg.stored ^ s.sign_mask;
    const int k = row + 1;
    const int c = col + 1;
    row_changed(s, k);
    const Position p = locate(s, k, c);
    if (p.slot >= 0) {
        s.page_value[p.slot] = thresholded(s, encode(s, decode(s, s.page_value[p.slot]) + decode(s, negated)));
        s.page_modified = true;
    } else {
        insert_entry(s, k, p.entry, Slot{static_cast<uint16_t>(c), negated});
    }
}

void matrix_divide_range(const int16_t& row, const int16_t& first_col, const int16_t& last_col,
                         const double& divisor) {
    Store& s = the_store();
    end_walk(s);
    if (!row_in_range(s, row) || !column_in_range(s, first_col) || !column_in_range(s, last_col)) return;
    const Argument arg = take_in(s, divisor);
    if (arg.zero) return;
    const double d = decode(s, arg.stored);
    const int k = row + 1;
    const int c_last = last_col + 1;
    row_changed(s, k);
    // one pass over the row's entries in the range
    for (int e = row_lower_bound(s, k, first_col + 1); e <= s.row_table[k]; ++e) {
        const int i = slot_index(s, e);
        if (s.page_column[i] > c_last) break;
        const uint64_t v = s.page_value[i];
        s.page_value[i] = at_or_below_threshold(s, v) ? 0 : thresholded(s, encode(s, decode(s, v) / d));
        s.page_modified = true;
    }
}

// target(c) := target(c) - factor x source(c) for c in the range. The
// step-by-step rule searches both rows afresh for every column; since a column
// is touched once and the source values do not change on the way (an insertion
// moves entries, not values), one pass that gathers the source terms and merges
// them into the target range gives the same values and entries. The entries
// that the merge creates go in with one move (or one ripple).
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
    const int c_last = last_col + 1;

    // the source row's entries, from its copy when it has one (note 7)
    const int ks = source_row + 1;
    if (s.source_copy_row != ks) {
        s.source_copy.clear();
        for (int e = s.row_table[ks - 1] + 1; e <= s.row_table[ks]; ++e) {
            const int i = slot_index(s, e);
            s.source_copy.push_back(Slot{s.page_column[i], s.page_value[i]});
        }
        s.source_copy_row = ks;
    }
    // the source terms -(v x factor) that pass the zero threshold, by column
    std::vector<Slot>& terms = s.terms;
    terms.clear();
    auto from = std::lower_bound(s.source_copy.begin(), s.source_copy.end(), first_col + 1,
                                 [](const Slot& slot, int column) { return slot.column < column; });
    for (; from != s.source_copy.end() && from->column <= c_last; ++from) {
        const uint64_t v = from->value;
        if (at_or_below_threshold(s, v)) continue;
        const uint64_t w = encode(s, decode(s, v) * f);
        if (at_or_below_threshold(s, w)) continue;
        terms.push_back(Slot{from->column, w ^ s.sign_mask});
    }
    if (terms.empty()) return;

    // merge them into the target row from the first term's column on
    std::vector<Slot>& merged = s.merged;
    merged.clear();
    const int kt = target_row + 1;
    row_changed(s, kt);
    const int t_last = s.row_table[kt];
    const int a = row_lower_bound(s, kt, terms.front().column);
    int e = a;
    int inserted = 0;
    for (const Slot& term : terms) {
        bool matched = false;
        while (e <= t_last) {
            const int i = slot_index(s, e);
            const uint16_t c = s.page_column[i];
            if (c > term.column) break;
            ++e;
            if (c == term.column) {
                merged.push_back(
                    Slot{c, thresholded(s, encode(s, decode(s, s.page_value[i]) + decode(s, term.value)))});
                matched = true;
                break;
            }
            merged.push_back(Slot{c, s.page_value[i]});
        }
        if (!matched) {
            merged.push_back(term);
            ++inserted;
        }
    }
    const int b = e - 1;  // last target entry taken into the merge

    if (inserted == 0) {
        for (int j = 0; j < static_cast<int>(merged.size()); ++j) {
            const int i = slot_index(s, a + j);
            s.page_value[i] = merged[j].value;
            s.page_modified = true;
        }
        return;
    }
    if (s.entries + inserted > MATRIX_ENTRY_LIMIT) {
        // the row update as a whole is refused: the store stays as it was
        refuse_overflow(s);
        return;
    }
    splice(s, kt, a, b, merged.data(), static_cast<int>(merged.size()));
}

void matrix_set_overflow_action(MatrixOverflowAction action) { overflow_action = action; }

bool matrix_overflowed() { return the_store().overflowed; }

int matrix_entry_count() {
    const Store& s = the_store();
    return s.is_open ? s.entries : 0;
}

MatrixPaging matrix_paging() {
    const Store& s = the_store();
    return MatrixPaging{s.page_capacity, s.page_reads, s.page_writes};
}

}  // namespace vx
