// The store's file: VX.MAT read whole at open and written whole at close
// (note 5 of store_state.h; the layout is in matrix_file.h).
#include <bit>

#include "matrix/matrix.h"
#include "matrix/store_state.h"
#include "platform/errors.h"

namespace vx::matrix_store {

namespace {

int unsigned_word(const uint8_t* p) { return p[0] | (p[1] << 8); }

void put_unsigned_word(uint8_t* p, int w) {
    p[0] = static_cast<uint8_t>(w & 0xFF);
    p[1] = static_cast<uint8_t>((w >> 8) & 0xFF);
}

// Walks the entries of row `row` in column order: f(caller's column, value bits).
template <typename F>
void for_each_entry(Store& s, int row, F f) {
    for (int b = 0; b < s.blocks_per_row; ++b) {
        const uint16_t id = directory_word(s, row, b);
        const uint64_t* v = block_values(s, id);
        for (uint64_t lanes = s.flags[id]; lanes != 0; lanes &= lanes - 1) {
            const int lane = std::countr_zero(lanes);
            f(b * BLOCK_COLUMNS + lane, v[lane]);
        }
    }
}

}  // namespace

bool read_store_file(Store& s, const MatrixHeader& header) {
    // row table, scratch slot, entry slot 0, then entries 1..N
    const size_t table_bytes = 2 * (static_cast<size_t>(s.rows) + 1);
    const size_t entry_start = static_cast<size_t>(matrix_table_area(s.rows)) + MATRIX_SLOT_SIZE;
    std::vector<uint8_t> bytes(entry_start + static_cast<size_t>(header.entries) * MATRIX_SLOT_SIZE);
    const size_t got = s.file.read_at(MATRIX_HEADER_SIZE, bytes);
    if (got < table_bytes) return false;
    std::vector<int> row_table(static_cast<size_t>(s.rows) + 1);
    for (size_t k = 0; k < row_table.size(); ++k) row_table[k] = unsigned_word(&bytes[2 * k]);
    if (!matrix_check_row_table(header, row_table).empty()) return false;
    if (header.entries == 0) return true;
    // every entry slot 1..N must be there, and every entry in its place
    if (got < bytes.size()) return false;
    const std::span<const uint8_t> slots(bytes.data() + entry_start, bytes.size() - entry_start);
    if (!matrix_check_entries(header, row_table, slots).empty()) return false;
    for (int k = 1; k <= s.rows; ++k)
        for (int e = row_table[k - 1] + 1; e <= row_table[k]; ++e) {
            const uint8_t* p = &slots[static_cast<size_t>(e - 1) * MATRIX_SLOT_SIZE];
            insert_cell(s, k - 1, unsigned_word(p) - 1, load_value_bits(p + 2));
        }
    return true;
}

void write_store_file(Store& s) {
    // header, row table, scratch slot and (with entries) slot 0 and entries 1..N;
    // the scratch slot and slot 0 as zeros
    const size_t entry_start = static_cast<size_t>(MATRIX_HEADER_SIZE + matrix_table_area(s.rows)) + MATRIX_SLOT_SIZE;
    std::vector<uint8_t> image(s.entries == 0 ? entry_start - MATRIX_SLOT_SIZE
                                              : entry_start + static_cast<size_t>(s.entries) * MATRIX_SLOT_SIZE,
                               0);
    put_unsigned_word(&image[2], s.rows);
    put_unsigned_word(&image[4], s.columns);
    put_unsigned_word(&image[6], s.entries);
    size_t at = entry_start;
    int count = 0;
    for (int row = 0; row < s.rows; ++row) {
        if (s.row_entries[static_cast<size_t>(row)] > 0) {
            for_each_entry(s, row, [&](int col, uint64_t value) {
                put_unsigned_word(&image[at], col + 1);
                store_value_bits(&image[at + 2], value);
                at += MATRIX_SLOT_SIZE;
            });
            count += s.row_entries[static_cast<size_t>(row)];
        }
        put_unsigned_word(&image[MATRIX_HEADER_SIZE + 2 * static_cast<size_t>(row + 1)], count);
    }

    // the handle is gone after close_all_files: the file is opened again by name
    if (!s.file.is_open()) s.file.open(s.file_name, true);
    try {
        s.file.write_at(0, image);
    } catch (const RuntimeError&) {
        // An entry count beyond the bound: no open takes what the failed
        // write left for a tableau. Its own failure changes nothing more.
        uint8_t spoiled[MATRIX_HEADER_SIZE] = {};
        put_unsigned_word(&spoiled[2], s.rows);
        put_unsigned_word(&spoiled[4], s.columns);
        put_unsigned_word(&spoiled[6], 0xFFFF);
        try {
            s.file.write_at(0, spoiled);
        } catch (const RuntimeError&) {
        }
        throw;
    }
}

}  // namespace vx::matrix_store
