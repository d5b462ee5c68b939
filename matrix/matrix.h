// The matrix store: the sparse tableau of doubles of VX.MAT, shared by the
// tableau generator and the optimizer. The whole tableau is held in memory;
// the file is read whole at open and written whole at close.
//
// A store has R rows and C columns, fixed at open; callers address rows 0..R-1
// and columns 0..C-1. Every argument is taken by reference; integers are 16-bit;
// values are host doubles holding the value of a program double (as the
// programs hold their doubles); a value passed in beyond the program double's
// range (above 2^127 in magnitude, infinities, NaN) is run-time error 6 and
// changes nothing. Failure of the open is status 1.
//
// A walk with matrix_next survives only between consecutive matrix_next calls:
// every other routine ends it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Shown by the generator and the optimizer when the store refused an entry.
inline constexpr std::string_view MATRIX_OVERFLOW_MESSAGE =
    "<abort> \x08PROBLEM too LARGE\x08! space for \x08MATRIX\x08 overflowed";

// Opens the store in `file_name` on `drive` (2 = C:), or creates it:
// R = last_row + 1, C = last_col + 1. The drive's sector 0 gives the value
// encoding (coprocessor flag 1 = IEEE). status := 0 on success, 1 on failure
// (no sector 0, no file, no memory for the store, a shape beyond 16-bit words,
// or a file of the same shape that does not hold together). A store already
// open is closed first.
void matrix_open(const int16_t& drive, const std::string& file_name, const double& zero_threshold,
                 const int16_t& last_row, const int16_t& last_col, int16_t& status);

// Writes the whole store to its file and closes it; nothing when no store is
// open. After close_all_files() (a hand-over, the error trap) the file is
// opened again by its name. A write that fails raises its run-time error and
// leaves the store open and as it was (its file is then marked so that no
// open takes it for a tableau).
void matrix_close();

// Closes the store without writing it, for a caller that deletes its file
// next: the tableau in memory is dropped, the file stays as it was. Nothing
// when no store is open.
void matrix_discard();

// value := element (row, col); 0 when absent, at or below the zero threshold, or
// out of range.
inline void matrix_get(const int16_t& row, const int16_t& col, double& value);

// element (row, col) := value. A zero value (magnitude below 2^-126) stores 0
// into a stored element and creates no entry.
void matrix_put(const int16_t& row, const int16_t& col, const double& value);

// element := -element when stored; value := the new element (0 when absent).
void matrix_negate(const int16_t& row, const int16_t& col, double& value);

// The walk over the row's stored entries above the zero threshold: col := the
// next one's column and value := its value, or col := -1 and value := 0 at the
// end. Pass -1 to start and then the column received; the walk goes on while
// the row is the same and col is -1 or more. A loop over a row's entries
// takes them by matrix_row_entries (row_walk.h), which makes these calls.
inline void matrix_next(const int16_t& row, int16_t& col, double& value);

// element := element - value.
void matrix_subtract(const int16_t& row, const int16_t& col, const double& value);

// Each stored element of the row in columns first_col..last_col := element / divisor.
void matrix_divide_range(const int16_t& row, const int16_t& first_col, const int16_t& last_col,
                         const double& divisor);

// For each column c of first_col..last_col: target(c) := target(c) - factor x source(c).
void matrix_update_row(const int16_t& target_row, const int16_t& source_row, const int16_t& first_col,
                       const int16_t& last_col, const double& factor);

// An operation that would take the store past its 32767 entries changes
// nothing and then calls the overflow action. The generator and the optimizer
// install one that ends the run with MATRIX_OVERFLOW_MESSAGE (it never
// returns); without one (nullptr) the overflow is run-time error 6, so a
// caller can never go on with a tableau that lost an entry.
using MatrixOverflowAction = void (*)();
void matrix_set_overflow_action(MatrixOverflowAction action);

// True when the store has refused an entry beyond its 32767 since the last open
// (seen only by an overflow action that returns).
bool matrix_overflowed();

// The entry count N of the open store (0 when none is open).
int matrix_entry_count();

}  // namespace vx

// matrix_get and matrix_next, the reads of the simplex method's inner loops,
// are defined inline in the callers.
#include "matrix/store_lookups.h"
// matrix_row_entries, the walk of a row as a range.
#include "matrix/row_walk.h"
