// Tableau preparation: the bounds normalised, upper bounds that balance
// equations imply, the right-hand sides, one slack and/or one artificial
// column per constraint row with the starting basis, the table capacities,
// and at the start of solving every column moved to a lower bound of zero.
//
// Columns after preparation: 1..n structural, n+1..n+S slacks (rows of type
// 3, 5 and 6 in row order), n+S+1..N artificials (in row order).
#include <algorithm>
#include <cmath>
#include <string>

#include "common/host_settings.h"
#include "common/numforms.h"
#include "matrix/matrix.h"
#include "optimizer/optimizer.h"
#include "optimizer/texts.h"
#include "services/services.h"

namespace vx {

namespace {

// Rows of type 7 are equations by their label: they get what a row of type 4 gets.
bool is_equation(int i) { return row_type(i) == ROW_EQ || row_type(i) == ROW_EQ_LABELLED; }

// The work table's per-row signs during preparation.
int16_t& artificial_sign(int i) { return opt.work_table[static_cast<size_t>(2 * opt.m + i)]; }
int16_t& slack_sign(int i) { return opt.work_table[static_cast<size_t>(3 * opt.m + i)]; }

int sign_of(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Step B for one column j with an upper bound and one equation i.
void implied_bounds_from_row(int j, int i) {
    const double a = element(static_cast<int16_t>(i), static_cast<int16_t>(j));
    if (std::fabs(a) <= SMALL_DOUBLE) return;
    const int s = sign_of(a);
    // With a right-hand side of the column's sign the opposite columns can
    // only take less than the balance of the others; with the other sign they
    // take more, and a bound derived as if it were zero would cut off plans.
    if (s * static_cast<double>(row_rhs(i)) < 0) return;
    double total = std::fabs(a) * static_cast<double>(up(j));

    // the entries of the column's sign: each must be bounded; the opposite
    // entries counted, and those that may be negative
    bool abandoned = false;
    int opposite = 0;
    int opposite_negative = 0;
    for (const auto [col, v] : matrix_row_entries(static_cast<int16_t>(i))) {
        if (abandoned || col < 1 || col == j || std::fabs(v) <= SMALL_DOUBLE) continue;
        if (sign_of(v) != s) {
            ++opposite;
            if (lo(col) < 0) ++opposite_negative;
            continue;
        }
        if (up(col) == PLUS_INFINITY) {
            abandoned = true;  // the walk runs to its end: no other store call may come between
            continue;
        }
        total += std::fabs(v) * static_cast<double>(up(col));
    }
    if (abandoned || !(total < static_cast<double>(PLUS_INFINITY))) return;

    // the entries of the opposite sign without an upper bound get one: the
    // balance is a bound only while the other opposite columns cannot be
    // negative, and it makes a column without lower bound nonnegative only
    // when it stands alone against a right-hand side of zero
    for (const auto [col, v] : matrix_row_entries(static_cast<int16_t>(i))) {
        if (col < 1 || col == j || sign_of(v) != -s || std::fabs(v) <= SMALL_DOUBLE) continue;
        if (up(col) != PLUS_INFINITY) continue;
        if (opposite_negative - (lo(col) < 0 ? 1 : 0) > 0) continue;
        if (lo(col) == MINUS_INFINITY && !(opposite == 1 && s * static_cast<double>(row_rhs(i)) <= 0)) continue;
        const double bound = total / std::fabs(v);
        if (!(bound < static_cast<double>(PLUS_INFINITY))) continue;  // no bound a single can carry
        up(col) = narrow_to_single(bound);
        if (lo(col) == MINUS_INFINITY) lo(col) = 0;
    }
}

// Step E for one row: its shifted right-hand side b' (double).
double shifted_rhs(int i) {
    double b = static_cast<double>(row_rhs(i));
    for (const auto [col, a] : matrix_row_entries(static_cast<int16_t>(i))) {
        if (col < 1 || col > opt.n) continue;
        const float l = lo(col);
        if (std::fabs(l) <= SMALL) continue;
        if (l > MINUS_INFINITY) {
            b -= a * static_cast<double>(l);
        } else if (up(col) < PLUS_INFINITY) {
            b -= a * static_cast<double>(up(col));
        }
    }
    return b;
}

// Step E for one row: which auxiliary columns it needs. With the slack start
// (an installation's or a run's choice, common/host_settings.h) a <= row
// whose shifted right-hand side is 0 or more starts on its slack, as a zero
// row always does: the slack's value b' is within its bounds, so the row
// needs no artificial and phase 1 has less to do. The optimum is the same;
// the iterations and the trace are not the suite's own.
void decide_auxiliary_columns(int i, bool slack_start) {
    const double b = static_cast<double>(row_rhs(i));
    const double r = static_cast<double>(row_upper(i)) - b;
    bool zero_row = b <= SMALL_DOUBLE && r <= SMALL_DOUBLE;
    const double shifted = shifted_rhs(i);
    int16_t type = row_type(i);
    if (type == ROW_RANGE) {
        row_type(i) = ROW_EQ;
        opt.range_row[static_cast<size_t>(i)] = 1;
        type = ROW_GE;
        // the slack of a range row is bounded by the range: it can start in
        // the basis without an artificial only at a value inside it
        if (-shifted > r) zero_row = false;
    }
    if (type == ROW_LE) {
        slack_sign(i) = 1;
        if (shifted < 0) {
            artificial_sign(i) = -1;
        } else if (!zero_row && !slack_start) {
            artificial_sign(i) = 1;
        }
    } else if (type == ROW_EQ || type == ROW_EQ_LABELLED) {
        artificial_sign(i) = shifted < 0 ? -1 : 1;
    } else if (type == ROW_GE) {
        slack_sign(i) = -1;
        if (shifted > 0) {
            artificial_sign(i) = 1;
        } else if (!zero_row) {
            artificial_sign(i) = -1;
        }
    }
}

// Step F: the capacity of the store and of the three shared tables.
void check_capacity(int N) {
    const int m = opt.m;
    const int n = opt.n;
    if (N + 2 > run.col_capacity) optimizer_abort(ABORT_INTERNAL_ERROR);
    int code = 0;
    if (N + m > NAME_LIMIT) code = 1;
    if (n + m + N > CODE_LIMIT) code = 2;
    if (2 * m + 2 * N > VALUE_LIMIT) code = 3;
    if (3 * N + 2 * m > 3 * run.col_capacity + 2 * m) code = 4;
    if (code == 1) optimizer_abort(std::string(ABORT_TOO_LARGE) + std::string(TOO_LARGE_NAMES));
    if (code > 1) optimizer_abort(std::string(ABORT_TOO_LARGE) + std::string(TOO_LARGE_NUMBERS));
}

}  // namespace

void normalise_bounds() {
    for (int j = 1; j <= opt.n; ++j) {
        const double c = element(run.objective_row, static_cast<int16_t>(j));
        if (std::fabs(c) > SMALL_DOUBLE && lo(j) == MINUS_INFINITY) {
            lo(j) = 0;
        } else if (lo(j) <= SMALL && up(j) < PLUS_INFINITY) {
            lo(j) = 0;
        }
    }
}

void derive_implied_bounds() {
    for (int j = 1; j <= opt.n; ++j) {
        if (up(j) == PLUS_INFINITY) continue;
        check_point();
        count_iteration();
        show_evaluated_column(j);
        for (int i = 1; i <= opt.m; ++i) {
            if (is_equation(i)) implied_bounds_from_row(j, i);
        }
    }
}

void add_auxiliary_columns() {
    const int m = opt.m;
    const int n = opt.n;
    opt.range_row.assign(static_cast<size_t>(m) + 1, 0);

    // C. clearing
    for (int i = 1; i <= m; ++i) basis(i) = 0;
    std::fill(opt.work_table.begin(), opt.work_table.end(), 0);

    // D. right-hand sides, the cost row's too
    for (int i = 1; i <= m + 1; ++i) matrix_put(static_cast<int16_t>(i), 0, static_cast<double>(row_rhs(i)));

    // E. the auxiliary columns each row needs
    const bool slack_start = read_host_settings().slack_start;
    int slacks = 0;
    int artificials = 0;
    for (int i = 1; i <= m; ++i) {
        check_point();
        const int16_t type = row_type(i);
        if (type < ROW_LE || type > ROW_EQ_LABELLED) continue;
        decide_auxiliary_columns(i, slack_start);
        if (slack_sign(i) != 0) ++slacks;
        if (artificial_sign(i) != 0) ++artificials;
    }
    const int N = n + slacks + artificials;

    // F. capacity
    check_capacity(N);

    // G. slack columns: only a range row's slack is bounded, by its range
    int c = n;
    for (int i = 1; i <= m; ++i) {
        const int16_t sigma = slack_sign(i);
        if (row_type(i) < 1 || sigma == 0) continue;
        ++c;
        lo(c) = 0;
        up(c) = opt.range_row[static_cast<size_t>(i)]
                    ? narrow_to_single(static_cast<double>(row_upper(i)) - static_cast<double>(row_rhs(i)))
                    : PLUS_INFINITY;
        matrix_put(static_cast<int16_t>(i), static_cast<int16_t>(c), static_cast<double>(sigma));
        basis(i) = static_cast<int16_t>(c);
        aux_column(i) = static_cast<int16_t>(sigma * c);
        slack_column(i) = static_cast<int16_t>(c);
        run.name_table[static_cast<size_t>(c)] = std::string(SLACK_PREFIX) + row_name(i);
    }

    // H. artificial columns: cost 1 in the phase-1 objective, the starting basis
    for (int i = 1; i <= m; ++i) {
        const int16_t alpha = artificial_sign(i);
        if (row_type(i) < 1 || alpha == 0) continue;
        ++c;
        matrix_put(opt.cost_row, static_cast<int16_t>(c), 1.0);
        lo(c) = 0;
        up(c) = PLUS_INFINITY;
        matrix_put(static_cast<int16_t>(i), static_cast<int16_t>(c), static_cast<double>(alpha));
        basis(i) = static_cast<int16_t>(c);
        aux_column(i) = static_cast<int16_t>(alpha * c);
        run.name_table[static_cast<size_t>(c)] = std::string(ARTIFICIAL_PREFIX) + row_name(i);
    }

    // I. the work table laid out for N columns (the signs are used up)
    for (int i = 1; i <= m; ++i) {
        artificial_sign(i) = 0;
        slack_sign(i) = 0;
    }
    opt.slack_count = static_cast<int16_t>(slacks);
    opt.artificial_count = static_cast<int16_t>(artificials);
    opt.column_count = static_cast<int16_t>(N);
    opt.pricing_limit = static_cast<int16_t>(N - artificials);
}

void transform_bounds() {
    const int N = opt.column_count;
    for (int j = 1; j <= N; ++j) {
        basic_row(j) = 0;
        reflect_sign(j) = 1;
        bound_state(j) = 1;
    }
    opt.objective_sum = 0;
    opt.shown_objective = 0;
    opt.outcome = OUTCOME_NONE;
    opt.phase = 1;
    run.iteration_count = 1;
    show_optimization_status();
    show_iteration_count();

    opt.widened.assign(static_cast<size_t>(opt.n) + 1, 0);
    opt.stated_upper.assign(static_cast<size_t>(opt.n) + 1, 0);
    const double epsilon = static_cast<double>(run.epsilon);
    for (int j = 1; j <= N; ++j) {
        check_point();
        if (lo(j) == MINUS_INFINITY && up(j) == PLUS_INFINITY) continue;  // a free column
        double w = 0;
        if (up(j) != PLUS_INFINITY) {
            const float stated = up(j);
            up(j) = up(j) - lo(j);
            if (std::fabs(up(j)) <= SMALL) {
                // a fixed variable: widened by epsilon for the method
                up(j) = run.epsilon;
                w = epsilon;
                if (j <= opt.n) {
                    opt.widened[static_cast<size_t>(j)] = 1;
                    opt.stated_upper[static_cast<size_t>(j)] = stated;
                }
            }
        }
        if (std::fabs(lo(j)) > SMALL) {
            // in double precision: rounded to single, the shift of a fixed
            // variable would leave its equations infeasible by more than epsilon
            const double shift = static_cast<double>(lo(j)) - w;
            for (int i = 1; i <= opt.m; ++i) {
                if (row_type(i) < 1) continue;
                const double a = element(static_cast<int16_t>(i), static_cast<int16_t>(j));
                if (std::fabs(a) > SMALL_DOUBLE) rhs_subtract(static_cast<int16_t>(i), shift * a);
            }
        }
    }
}

void prepare_tableau() {
    check_point();
    run.iteration_count = 0;
    show_setup_status();
    normalise_bounds();
    record_stated_bounds();
    derive_implied_bounds();
    mark_derived_bounds();
    add_auxiliary_columns();
    refresh_figures();
}

}  // namespace vx
