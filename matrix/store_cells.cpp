// The store's memory: the directory of blocks and the blocks of entries
// (notes 2 to 4 of store_state.h).
#include <algorithm>
#include <new>

#include "matrix/matrix.h"
#include "matrix/store_state.h"

namespace vx::matrix_store {

Store g_store;

bool allocate_store(Store& s, int rows, int columns) {
    s.rows = rows;
    s.columns = columns;
    s.entries = 0;
    s.blocks_per_row = (columns + BLOCK_COLUMNS - 1) / BLOCK_COLUMNS;
    // The lists keep the memory of the stores opened before: the blocks of
    // the last one lie on pages the program has already touched, so that a
    // block made in a row update of the next one costs no fresh page.
    s.directory.clear();
    s.flags.clear();
    s.blocks.clear();
    s.row_entries.clear();
    try {
        s.row_entries.assign(static_cast<size_t>(rows), 0);
        const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(s.blocks_per_row);
        s.directory.assign(cells, 0);
        // Every entry up to the bound in a block of its own at worst, the
        // empty block and a row update's trial block: the blocks never move
        // once made.
        const size_t blocks = std::min(cells, static_cast<size_t>(MATRIX_ENTRY_LIMIT)) + 2;
        s.flags.reserve(blocks);
        s.blocks.reserve(blocks);
        s.flags.assign(1, 0);
        s.blocks.emplace_back();  // all lanes 0
    } catch (const std::bad_alloc&) {
        std::vector<uint16_t>().swap(s.directory);
        std::vector<int>().swap(s.row_entries);
        s.rows = s.columns = s.blocks_per_row = 0;
        return false;
    }
    return true;
}

uint16_t make_block(Store& s, int row, int block) {
    s.flags.push_back(0);
    s.blocks.emplace_back();
    const auto id = static_cast<uint16_t>(s.flags.size() - 1);
    directory_word(s, row, block) = id;
    return id;
}

void insert_cell(Store& s, int row, int col, uint64_t value) {
    uint16_t id = directory_word(s, row, col >> BLOCK_SHIFT);
    // a block of its own for the row's first entry in these 64 columns
    if (id == 0) id = make_block(s, row, col >> BLOCK_SHIFT);
    const int lane = col & (BLOCK_COLUMNS - 1);
    s.flags[id] |= uint64_t{1} << lane;
    block_values(s, id)[lane] = value;
    ++s.row_entries[static_cast<size_t>(row)];
    ++s.entries;
}

double give_out_rare(const Store& s, uint64_t v) { return at_or_below_threshold(s, v) ? 0.0 : value_out(s, v); }

void set_exact_range(Store& s) {
    // IEEE exponents 895..1149 are program exponents 1..255
    constexpr uint64_t lowest = uint64_t{1 + EXPONENT_DISTANCE} << 52;
    constexpr uint64_t highest = (uint64_t{256 + EXPONENT_DISTANCE} << 52) - 1;
    s.exact_low = ~uint64_t{0};
    s.exact_span = 0;
    if (s.encoding != Encoding::ieee || s.zero_threshold >= highest) return;
    s.exact_low = std::max(s.zero_threshold + 1, lowest);
    s.exact_span = highest - s.exact_low;
}

}  // namespace vx::matrix_store
