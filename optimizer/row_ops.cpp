// Row operations on the tableau: through the store's own row routines when
// the service reports fast row operations (fast_row_ops > 0), otherwise the
// same arithmetic element by element with matrix_get and matrix_put.
//
// Element by element, the source row's stored entries are walked once
// (matrix_row_entries) and kept at hand; an element the source row does not
// store is 0 and changes nothing in the target, so only the stored ones are
// visited. The results are those of the element loop over every column.
#include <cmath>

#include "matrix/matrix.h"
#include "optimizer/optimizer.h"

namespace vx {

namespace {

bool fast() { return run.fast_row_ops > 0; }

// The stored entries of `row` in columns first_col..last_col, into opt.row_entries.
void collect_row(int16_t row, int16_t first_col, int16_t last_col) {
    opt.row_entries.clear();
    for (const auto [col, value] : matrix_row_entries(row))
        if (col >= first_col && col <= last_col) opt.row_entries.emplace_back(col, value);
}

}  // namespace

void row_subtract(int16_t target, int16_t source, int16_t first_col, int16_t last_col, double factor) {
    if (fast()) {
        matrix_update_row(target, source, first_col, last_col, factor);
        return;
    }
    collect_row(source, first_col, last_col);
    subtract_source_row(target, source, first_col, last_col, factor);
}

void take_source_row(int16_t source, int16_t first_col, int16_t last_col) {
    if (!fast()) collect_row(source, first_col, last_col);
}

void subtract_source_row(int16_t target, int16_t source, int16_t first_col, int16_t last_col, double factor) {
    if (fast()) {
        matrix_update_row(target, source, first_col, last_col, factor);
        return;
    }
    for (const auto& [col, v] : opt.row_entries) {
        if (col < first_col || col > last_col || std::fabs(v) <= PIVOT_ZERO) continue;
        const double t = element(target, col);
        matrix_put(target, col, t - v * factor);
    }
}

void row_divide(int16_t row, int16_t first_col, int16_t last_col, double divisor) {
    if (fast()) {
        matrix_divide_range(row, first_col, last_col, divisor);
        return;
    }
    collect_row(row, first_col, last_col);
    for (const auto& [col, v] : opt.row_entries) matrix_put(row, col, v / divisor);
}

void rhs_subtract(int16_t row, double value) {
    if (fast()) {
        matrix_subtract(row, 0, value);
        return;
    }
    matrix_put(row, 0, element(row, 0) - value);
}

}  // namespace vx
