// The walk of one row's entries as a range, for the loops that visit a row's
// stored elements in column order:
//
//     for (const auto [col, value] : matrix_row_entries(row)) { ... }
//
// gives, in increasing column order, the column and the value of every entry
// of the row above the zero threshold (nothing for a row out of range). Each
// step is one matrix_next call with the column the step before received, the
// first with -1: the loop is the hand-written walk
//
//     int16_t col = -1; double value = 0;
//     for (;;) { matrix_next(row, col, value); if (col < 0) break; ... }
//
// call for call, inline, and leaves the store as that walk does (a loop left
// early by break or return leaves its walk where it stopped).
//
// The walk lives only across consecutive matrix_next calls (store_state.h,
// note 6), so the body of such a loop calls no other store routine
// (matrix_get, matrix_put, a row operation, ...): any of them ends the walk,
// and the next step would then start the row again from its first entry.
// What the body needs to change in the store it collects first and does
// after the loop.
#pragma once

#include <cstdint>
#include <iterator>

#include "matrix/matrix.h"

namespace vx {

// One step of a row walk: the entry's caller's column and its value.
struct MatrixRowEntry {
    int16_t column;
    double value;
};

class MatrixRowEntries {
public:
    class Iterator {
    public:
        // The first step of the walk.
        explicit Iterator(int16_t row) : row_(row) { matrix_next(row_, entry_.column, entry_.value); }
        MatrixRowEntry operator*() const { return entry_; }
        Iterator& operator++() {
            matrix_next(row_, entry_.column, entry_.value);
            return *this;
        }
        // The walk has ended when matrix_next gave column -1.
        bool operator==(std::default_sentinel_t) const { return entry_.column < 0; }

    private:
        int16_t row_;
        MatrixRowEntry entry_{-1, 0.0};
    };

    explicit MatrixRowEntries(int16_t row) : row_(row) {}
    Iterator begin() const { return Iterator(row_); }
    std::default_sentinel_t end() const { return std::default_sentinel; }

private:
    int16_t row_;
};

// The entries of `row`, walked by a range-for (see above).
inline MatrixRowEntries matrix_row_entries(int16_t row) { return MatrixRowEntries(row); }

}  // namespace vx
