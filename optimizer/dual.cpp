// The bounded dual simplex: no phase 1; the artificial columns start basic
// with zero cost and an upper bound of 0, so they can only leave.
//
//   load phase 2 -> canonical form -> dual feasibility:
//     every nonbasic column priced negative is complemented to its upper
//     bound; a column priced negative (or a free one priced at all) without
//     an upper bound cannot be: the phase-1 costs are priced out for the
//     start basis and the primal phases run instead
//   (upper-bound repair -> leaving row -> entering column -> pivot)*
//     no negative right-hand side -> optimal
//     a leaving row that no column can enter -> infeasible (the tableau is
//       dual feasible, so the row proves that no plan meets it)
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "matrix/matrix.h"
#include "optimizer/optimizer.h"
#include "optimizer/texts.h"
#include "services/services.h"

namespace vx {

namespace {

bool tracing() { return run.trace_flags != 0; }

// A nonbasic column whose reduced cost d the dual method cannot start from.
bool dual_infeasible(int j, double d) {
    if (lo(j) == MINUS_INFINITY && up(j) == PLUS_INFINITY) return std::fabs(d) > METHOD_TOLERANCE;
    return d < -METHOD_TOLERANCE;
}

// The nonbasic columns 1..pricing_limit that are not dual feasible, from one
// walk of the cost row.
std::vector<int16_t> dual_infeasible_columns() {
    std::vector<int16_t> found;
    for (const auto [j, d] : matrix_row_entries(opt.cost_row)) {
        if (j < 1 || j > opt.pricing_limit || basic_row(j) != 0) continue;
        if (dual_infeasible(j, d)) found.push_back(j);
    }
    return found;
}

// True when the tableau is dual feasible after complementing; false when a
// column without an upper bound stands in the way (nothing is complemented then).
bool establish_dual_feasibility() {
    const std::vector<int16_t> columns = dual_infeasible_columns();
    for (const int16_t j : columns) {
        if (up(j) == PLUS_INFINITY) {
            if (tracing()) write_trace_line(std::string(TRACE_DUAL_FEASIBLE) + column_name(j) + ">");
            return false;
        }
    }
    for (const int16_t j : columns) complement(j);
    return true;
}

// From the start basis on with the primal method: the phase-1 costs (1 for
// the artificial columns) priced out for the basis, then the phases of the
// primal method.
void continue_primal_from_start() {
    opt.dual_to_primal = true;
    const int16_t N = opt.column_count;
    for (int16_t j = 1; j <= N; ++j) matrix_put(opt.cost_row, j, is_artificial(j) ? 1.0 : 0.0);
    opt.objective_sum = 0;
    opt.phase = 1;
    price_out_basis();
    run_primal();
}

void read_right_hand_sides() {
    opt.rhs.assign(static_cast<size_t>(opt.m) + 1, 0.0);
    for (int i = 1; i <= opt.m; ++i) {
        if (row_type(i) >= ROW_LE) opt.rhs[static_cast<size_t>(i)] = element(static_cast<int16_t>(i), 0);
    }
}

// Upper-bound repair: the first basic column beyond its range is complemented
// and its row negated, so that it stands at +1 again. True when a column was
// repaired.
bool repair_upper_bounds() {
    for (int i = 1; i <= opt.m; ++i) {
        if (row_type(i) < ROW_LE) continue;
        const int16_t b = basis(i);
        if (b == 0 || !(opt.rhs[static_cast<size_t>(i)] > range_of(b) + METHOD_TOLERANCE)) continue;
        complement(b);
        if (tracing()) {
            const std::string_view text = bound_state(b) == 2 ? TRACE_AT_UPPER : TRACE_AT_LOWER;
            write_trace_line(std::string(text) + column_name(b) + ">");
        }
        row_divide(static_cast<int16_t>(i), 0, opt.column_count, -1.0);
        read_right_hand_sides();
        return true;
    }
    return false;
}

// The dual ratio test over the leaving row's entries (column, entry): the
// column to enter, 0 when no entry is negative.
int16_t choose_dual_entering(const std::vector<std::pair<int16_t, double>>& row) {
    struct Candidate {
        int16_t column;
        double magnitude;  // |a|
        double ratio;      // d / |a|, with d taken as 0 when it is negative within the tolerance
    };
    std::vector<Candidate> candidates;
    double bound = static_cast<double>(PLUS_INFINITY);
    for (const auto& [c, v] : row) {
        if (c > opt.pricing_limit || !(v < -METHOD_TOLERANCE)) continue;
        const double d = std::max(element(opt.cost_row, c), 0.0);
        candidates.push_back({c, -v, d / -v});
        bound = std::min(bound, (d + METHOD_TOLERANCE) / -v);
    }
    // under the smallest-index rule: the lowest column among the ratios the
    // tolerance lets tie whose entry is not tiny against the largest of them
    double floor = 0;
    if (opt.smallest_index_rule) {
        for (const Candidate& k : candidates)
            if (k.ratio <= bound) floor = std::max(floor, k.magnitude);
        floor *= SMALLEST_INDEX_PIVOT_FLOOR;
    }
    int16_t best = 0;
    double largest = 0;
    for (const Candidate& k : candidates) {
        if (opt.smallest_index_rule) {
            if (k.ratio <= bound && k.magnitude >= floor && best == 0) best = k.column;
            continue;
        }
        if (k.ratio <= bound && k.magnitude > largest) {
            largest = k.magnitude;
            best = k.column;
        }
    }
    return best;
}

// The free column entry: a column without a lower bound with a positive entry
// in the leaving row enters negated. False when there is none.
bool enter_free_column(const std::vector<std::pair<int16_t, double>>& row) {
    for (const auto& [j, a] : row) {
        if (!(a > METHOD_TOLERANCE) || lo(j) != MINUS_INFINITY) continue;
        reflect_sign(j) = static_cast<int16_t>(-reflect_sign(j));
        opt.entering = j;
        opt.entering_column.assign(static_cast<size_t>(opt.m) + 2, 0.0);
        for (int i = 1; i <= opt.m; ++i) {
            if (row_type(i) >= 1) matrix_negate(static_cast<int16_t>(i), j, opt.entering_column[static_cast<size_t>(i)]);
        }
        matrix_negate(opt.cost_row, j, opt.entering_column[static_cast<size_t>(opt.cost_row)]);
        return true;
    }
    return false;
}

// The leaving row: the most negative right-hand side of a basic column with
// a lower bound, ties keeping the earlier row (under the smallest-index rule:
// the negative row whose basic column has the lowest index); rows whose
// shortfall was accepted within the tolerance are passed over. 0: none.
int16_t choose_leaving_row() {
    double best = -METHOD_TOLERANCE;
    int16_t r = 0;
    for (int i = 1; i <= opt.m; ++i) {
        if (row_type(i) < ROW_LE || opt.accepted_row[static_cast<size_t>(i)]) continue;
        const double b = opt.rhs[static_cast<size_t>(i)];
        if (!(b < -METHOD_TOLERANCE) || lo(basis(i)) == MINUS_INFINITY) continue;
        if (opt.smallest_index_rule) {
            if (r == 0 || basis(i) < basis(r)) r = static_cast<int16_t>(i);
        } else if (b < best) {
            best = b;
            r = static_cast<int16_t>(i);
        }
    }
    return r;
}

// The leaving row's entries in columns 1..N beyond the method's tolerance.
std::vector<std::pair<int16_t, double>> leaving_row_entries(int16_t r) {
    std::vector<std::pair<int16_t, double>> row;
    for (const auto [j, a] : matrix_row_entries(r))
        if (j >= 1 && j <= opt.column_count && std::fabs(a) > METHOD_TOLERANCE) row.emplace_back(j, a);
    return row;
}

// The leaving row and the entering column of one dual iteration: false when
// the iterations have ended (`optimal` tells how). A row that no column can
// enter proves that no plan meets it, unless its shortfall is the rounding
// of the planner's singles: then it is accepted as held until the next
// pivot, and the next row is taken.
bool choose_dual_pivot(bool& optimal) {
    for (;;) {
        const int16_t r = choose_leaving_row();
        if (r == 0) {
            // one repair a pivot may leave further basic columns beyond
            // their ranges: the plan is optimal only when none is left
            if (repair_upper_bounds()) continue;
            optimal = true;
            return false;
        }
        opt.pivot_row = r;
        opt.leaving = basis(r);

        // the entering column: the smallest ratio d/|a| over the negative
        // entries of the leaving row, taken in two passes so that the pivot
        // is not a tiny entry where ratios tie or nearly tie (at zero reduced
        // costs they often do, and a pivot of 1E-9 ruins the tableau's
        // accuracy): the first pass finds the smallest ratio that the
        // tolerance allows, the second takes, among the ratios up to it, the
        // entry of the largest magnitude; ties keep the lowest column
        const std::vector<std::pair<int16_t, double>> row = leaving_row_entries(r);
        opt.entering = choose_dual_entering(row);
        if (opt.entering != 0) {
            read_entering_column(opt.entering);
            return true;
        }
        if (enter_free_column(row)) return true;
        if (!shortfall_within_tolerance(r, -opt.rhs[static_cast<size_t>(r)])) {
            optimal = false;
            return false;
        }
        opt.accepted_row[static_cast<size_t>(r)] = 1;
    }
}

// The dual iterations from a dual feasible tableau. True when the end is
// optimal, false when a leaving row proved the problem infeasible.
bool dual_iterations() {
    opt.bound_flip = false;
    opt.accepted_row.assign(static_cast<size_t>(opt.m) + 1, 0);
    read_right_hand_sides();
    repair_upper_bounds();
    for (;;) {
        begin_iteration();
        bool optimal = false;
        if (!choose_dual_pivot(optimal)) return optimal;
        const double before = opt.objective_sum;
        pivot(opt.pivot_row, opt.entering, opt.leaving);
        std::fill(opt.accepted_row.begin(), opt.accepted_row.end(), 0);
        note_step(before);
        read_right_hand_sides();
        repair_upper_bounds();
    }
}

}  // namespace

void run_dual() {
    load_phase_2();
    canonical_form();
    if (tracing()) write_trace_block();
    if (!establish_dual_feasibility()) {
        continue_primal_from_start();
        return;
    }
    for (int j = opt.pricing_limit + 1; j <= opt.column_count; ++j) up(j) = 0;
    if (!dual_iterations()) {
        opt.outcome = OUTCOME_INFEASIBLE;
        if (tracing()) write_trace_block();
        return;
    }
    // Optimal for the dual method. A reduced cost that is no longer dual
    // feasible (a free column left with a cost) is finished by the primal method.
    if (!dual_infeasible_columns().empty()) {
        opt.dual_to_primal = true;
        run_primal();
        return;
    }
    opt.outcome = OUTCOME_OPTIMAL;
    if (tracing()) write_trace_block();
}

}  // namespace vx
