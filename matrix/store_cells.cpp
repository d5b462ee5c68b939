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
    // Fresh lists: a larger store opened before gives its memory back.
    std::vector<uint16_t>().swap(s.directory);
    std::vector<uint64_t>().swap(s.flags);
    std::vector<uint64_t>().swap(s.values);
    std::vector<int>().swap(s.row_entries);
    try {
        s.row_entries.assign(static_cast<size_t>(rows), 0);
        const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(s.blocks_per_row);
        s.directory.assign(cells, 0);
        // Every entry up to the bound in a block of its own at worst: the
        // blocks never move once made.
        const size_t blocks = std::min(cells, static_cast<size_t>(MATRIX_ENTRY_LIMIT));
        s.flags.reserve(blocks);
        s.values.reserve(blocks * BLOCK_COLUMNS);
    } catch (const std::bad_alloc&) {
        std::vector<uint16_t>().swap(s.directory);
        std::vector<int>().swap(s.row_entries);
        s.rows = s.columns = s.blocks_per_row = 0;
        return false;
    }
    return true;
}

void insert_cell(Store& s, int row, int col, uint64_t value) {
    uint16_t& id = directory_word(s, row, col >> BLOCK_SHIFT);
    if (id == 0) {
        // a block of its own for the row's first entry in these 64 columns
        s.flags.push_back(0);
        s.values.resize(s.values.size() + BLOCK_COLUMNS, 0);
        id = static_cast<uint16_t>(s.flags.size());
    }
    const int lane = col & (BLOCK_COLUMNS - 1);
    s.flags[id - 1] |= uint64_t{1} << lane;
    block_values(s, id - 1)[lane] = value;
    ++s.row_entries[static_cast<size_t>(row)];
    ++s.entries;
}

}  // namespace vx::matrix_store
