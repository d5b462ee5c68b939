// Tableau generation: the numbering of rows and columns in the shared
// tables, the sort and the lookup of names, the records applied to the
// matrix store and the tables, the size limits and the price transfer.
//
// The shared tables hold rows 1..m (m = row_count) and columns 1..n
// (n = col_count); their layout and accessors: common/runstate.h. A
// demand, supply or resource row a transfer record touches becomes ROW_EQ.
//
// Each source of names (the master plan's, the appended ones) is a range in
// ascending byte order; a lookup searches the master range first, then the
// appended one.
#include <algorithm>
#include <cmath>

#include "common/codes.h"
#include "common/numforms.h"
#include "common/runstate.h"
#include "common/start_constants.h"
#include "matrix/matrix.h"
#include "services/services.h"
#include "tablegen/generator.h"
#include "tablegen/texts.h"

namespace vx {

namespace {

constexpr int16_t DIRECTION_DEMAND = 1;
constexpr int16_t FIRST_BOUND_KIND = 3;  // data kinds 3 to 9 give the column types 1 to 7
constexpr int16_t TYPE_LOW_LIMIT = 1;
constexpr int16_t TYPE_HIGH_LIMIT = 2;

// An ordinary binary search over positions first..last of a range in
// ascending order; 0 when the name is not there.
int search_range(std::string_view name, int first, int last, std::string& (*name_at)(int)) {
    while (first <= last) {
        const int middle = first + (last - first) / 2;
        const int order = name.compare(name_at(middle));
        if (order == 0) return middle;
        if (order < 0) {
            last = middle - 1;
        } else {
            first = middle + 1;
        }
    }
    return 0;
}

// The master range 1..master_count, then the appended range up to count.
int find_name(std::string_view name, int master_count, int count, std::string& (*name_at)(int)) {
    const int master_last = std::min(std::max(master_count, 0), count);
    if (master_last > 0) {
        const int found = search_range(name, 1, master_last, name_at);
        if (found > 0) return found;
    }
    if (count > master_last) {
        const int found = search_range(name, master_last + 1, count, name_at);
        if (found > 0) return found;
    }
    ++run.status;
    return 0;
}

}  // namespace


std::string single_text(float x) { return number_text(x).substr(1); }

float single_result(double exact) { return narrow_to_single(exact); }

void sort_name_range(int count, std::string& (*name_at)(int)) {
    // 1. The gap starts at the count.
    int gap = count;
    for (;;) {
        // 2. Halve it (at least 1).
        gap /= 2;
        if (gap == 0) gap = 1;
        bool swapped;
        do {
            // 3. One pass over the positions 1 .. count - gap.
            check_point();
            swapped = false;
            for (int p = 1; p <= count - gap; ++p) {
                std::string& low = name_at(p);
                std::string& high = name_at(p + gap);
                if (low.compare(high) > 0) {
                    std::swap(low, high);
                    swapped = true;
                }
            }
            // 4. One pass per gap above 1; at gap 1, passes until none swaps.
        } while (gap == 1 && swapped);
        if (gap == 1) return;
    }
}

int find_row(std::string_view name) { return find_name(name, run.master_row_count, run.row_count, row_name); }

int find_column(std::string_view name) {
    return find_name(name, run.master_col_count, run.col_count, column_name);
}

void set_coefficient(int row, std::string_view column, float value, int16_t flag) {
    if (flag == 0) value = ZERO;
    const int col = find_column(column);
    if (row == 0 || col == 0) return;
    const int16_t r = static_cast<int16_t>(row), c = static_cast<int16_t>(col);
    const double v = value;  // the single widened, exactly
    matrix_put(r, c, v);
    gen.coefficient_set = true;
}

void write_warning(const DataRecord& r) {
    if (!gen.report) return;
    const std::string_view label = DATA_KIND_LABEL[r.data_kind];
    std::string detail = std::string(WARNING_DETAIL) + std::string(label);
    if (r.data_kind == 6) {
        detail += number_text(r.a) + ":" + single_text(r.b);
    } else {
        detail += number_text(r.b);
    }
    gen.report_file.write_line("");
    gen.report_file.write_line(std::string(WARNING_HEAD) + r.key_name + std::string(WARNING_TAIL));
    gen.report_file.write_line(detail);
    gen.report_file.write_line("");
    gen.warnings_written = true;
}

void apply_column_data(const DataRecord& r) {
    if (r.skipped) return;
    const int col = find_column(r.key_name);
    if (col > run.master_col_count && run.master_col_count > 0) write_warning(r);
    if (r.data_kind < FIRST_BOUND_KIND) {
        // Price or cost: the objective coefficient.
        if (run.objective_row > 0) set_coefficient(run.objective_row, r.key_name, r.b, r.flag);
        return;
    }
    if (col == 0) return;
    const int16_t type = static_cast<int16_t>(r.data_kind - 2);
    column_type(col) = type;
    // A removal (flag 0) puts the bounds its kind sets back to the column's
    // defaults, lower 0 and upper 1E+38; the normalised A and B of a removal
    // (0 and 1E+38 before the rule of the kind) would fix a low or fix limit
    // at infinity.
    const bool removal = r.flag == 0;
    const float lower = removal ? ZERO : r.a;
    const float upper = removal ? PLUS_INFINITY : r.b;
    if (type == TYPE_LOW_LIMIT) {
        column_lower(col) = removal ? ZERO : r.b;
    } else if (type == TYPE_HIGH_LIMIT) {
        column_upper(col) = upper;
    } else {
        column_lower(col) = lower;
        column_upper(col) = upper;
    }
    if (col > run.master_third_count) run.master_third_count = static_cast<int16_t>(col);
}

void apply_transfer(const DataRecord& r) {
    const double t = r.split.item;
    const int16_t g2 = r.transfer_split.group;
    const double t2 = r.transfer_split.item;
    // 1, 2. The demand or supply row of the header's item.
    const int r1 = find_row(r.direction == DIRECTION_DEMAND ? demand_row_name(t) : supply_row_name(t));
    if (r1 == 0) return;
    row_type(r1) = ROW_EQ;
    // 3. The header's column feeds it.
    if (r.flag == 1) set_coefficient(r1, r.key_name, 1.0f, r.flag);
    // 4. The transfer column: for a transfer kind of 0 or less, or a negative
    // group, the one of the previous transfer record.
    std::string column;
    if (r.transfer_kind <= 0 || g2 < 0) {
        column = gen.transfer_column;
    } else if (r.transfer_kind == 1) {
        column = key_name_of(g2, t2);
    } else {
        column = key_name_of(g2, t);  // the transfer key's group with the header's item
    }
    gen.transfer_column = column;
    // 5. It draws the quantity.
    set_coefficient(r1, column, -r.quantity, r.flag);
    if (r.transfer_kind == 1) return;
    // 6. The resource row.
    const int r2 = find_row(resource_row_name(g2, t2));
    if (r2 == 0) return;
    row_type(r2) = ROW_EQ;
    set_coefficient(r2, column, r.quantity * r.sign, r.flag);
}

void apply_row_entry(const DataRecord& r) {
    const int row = find_row(r.row_name);
    if (row == 0) return;
    row_type(row) = r.row_sense;
    if (r.column != RHS_COLUMN) {
        set_coefficient(row, r.column, r.b * r.sign, r.flag);
        return;
    }
    // The right-hand side, with its sign turned over; records add up.
    if (r.flag == 0) {
        row_lower(row) = ZERO;
        row_upper(row) = ZERO;
        return;
    }
    const float a = r.row_sense == ROW_RANGE ? r.a : r.b;
    const float as = a * r.sign;
    const float bs = r.b * r.sign;
    // The larger of the two from the lower limit and the smaller from the
    // upper, so that a range stays a range (lower at most upper) whichever
    // the sign. Both sums are formed before either is stored: a sum beyond
    // the single's range (two right-hand sides of 1E+38) is the overflow
    // of this record, and the row keeps the limits it had.
    const float lower = single_result(static_cast<double>(row_lower(row)) - static_cast<double>(std::max(as, bs)));
    const float upper = single_result(static_cast<double>(row_upper(row)) - static_cast<double>(std::min(as, bs)));
    row_lower(row) = lower;
    row_upper(row) = upper;
}

void apply_record(const DataRecord& r) {
    switch (r.kind) {
    case RECORD_COLUMN_DATA: apply_column_data(r); break;
    case RECORD_TRANSFER: apply_transfer(r); break;
    case RECORD_ROW_ENTRY: apply_row_entry(r); break;
    default: break;
    }
}

bool is_price_row(std::string_view name) {
    return name.starts_with(PRICE_ROW_DEMAND) || name.starts_with(PRICE_ROW_APPLY);
}

void transfer_prices() {
    if (run.objective_row <= 0) return;
    const int16_t objective = run.objective_row;
    for (int16_t r = 1; r <= run.row_count; ++r) {
        check_point();
        if (!is_price_row(row_name(r))) continue;
        // Mode 0 looks for the first column feeding the row; mode 1 moves its
        // price onto every column that draws from the row.
        int mode = 0;
        float price = ZERO;
        for (int16_t c = 1; c <= run.col_count; ++c) {
            double value = 0;
            matrix_get(r, c, value);
            const float a = narrow_to_single(value);
            matrix_get(objective, c, value);
            const float p = narrow_to_single(value);
            if (std::fabs(a) <= SMALL) continue;
            if (a > 0) {
                if (mode == 1) continue;
                if (std::fabs(p) <= SMALL) break;  // the first feeding column has no price
                price = p;
                const double zero = 0;
                matrix_put(objective, c, zero);
                mode = 1;
                c = 0;  // from column 1 again
                continue;
            }
            if (mode == 1) {
                // |a| x price + p in single precision, each step within the
                // single's range.
                const float drawn = single_result(static_cast<double>(std::fabs(a)) * static_cast<double>(price));
                const double moved = single_result(static_cast<double>(drawn) + static_cast<double>(p));
                matrix_put(objective, c, moved);
            }
        }
    }
}

void check_names_limit(int rows, int columns) {
    if (run.name_top - rows <= columns) generator_abort(MESSAGE_NAMES_OVERFLOW);
}

bool matrix_too_large() {
    const long cells = static_cast<long>(run.col_count) * (static_cast<long>(run.row_count) + 1);
    return cells > static_cast<long>(run.service_capacity) * 1000L;
}

bool grow_column_capacity() {
    const long capacity = static_cast<long>(run.row_count) + run.col_capacity + run.col_count + 2;
    if (capacity > 32767L) return false;
    run.col_capacity = static_cast<int16_t>(capacity);
    return true;
}

}  // namespace vx
