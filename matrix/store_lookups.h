// The element reads of the matrix store, inline in their callers: the
// ratio test, the pricing and the row walks of the optimizer make hundreds of
// them a pivot. The same routines as the others of matrix.h, with the same
// argument checks, working on the one store (store_state.h).
#pragma once

#include <bit>
#include <cstdint>

#include "matrix/matrix.h"
#include "matrix/store_state.h"

namespace vx {

inline void matrix_get(const int16_t& row, const int16_t& col, double& value) {
    matrix_store::Store& s = matrix_store::the_store();
    end_walk(s);
    value = 0.0;
    // (a row or column below 0 is a large unsigned number: out of range)
    const auto r = static_cast<unsigned>(row);
    const auto c = static_cast<unsigned>(col);
    if (!row_in_range(s, r) || !column_in_range(s, c)) return;
    if (const uint64_t* cell = stored_cell(s, r, c)) value = give_out(s, *cell);
}

inline void matrix_next(const int16_t& row, int16_t& col, double& value) {
    matrix_store::Store& s = matrix_store::the_store();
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
        const int b = s.walk_column >> matrix_store::BLOCK_SHIFT;
        const uint16_t id = directory_word(s, s.walk_row, b);
        const uint64_t lanes = s.flags[id] & (~uint64_t{0} << (s.walk_column & (matrix_store::BLOCK_COLUMNS - 1)));
        if (lanes == 0) {
            s.walk_column = (b + 1) * matrix_store::BLOCK_COLUMNS;
            continue;
        }
        const int lane = std::countr_zero(lanes);
        const int c = b * matrix_store::BLOCK_COLUMNS + lane;
        s.walk_column = c + 1;
        const uint64_t v = block_values(s, id)[lane];
        if (at_or_below_threshold(s, v)) continue;
        col = static_cast<int16_t>(c);
        value = give_out(s, v);
        return;
    }
    end_walk(s);
    col = -1;
    value = 0.0;
}

}  // namespace vx
