// The bounded primal simplex and the steps it shares with the dual method:
// canonical form, complementing, the pivot, load phase 2.
//
// The tableau: rows 1..m (objective rows transformed along with the
// constraints), the cost row m+1, the right-hand-side column 0, columns 1..N.
// Every column is measured from its lower bound (bound_state 1) or, once
// complemented, from its upper bound (bound_state 2); a free column that
// entered reversed is negated (reflect_sign -1). The basis never holds a
// variable outside its range.
#include <algorithm>
#include <cmath>
#include <string>

#include "matrix/matrix.h"
#include "optimizer/optimizer.h"
#include "optimizer/ranging.h"
#include "optimizer/texts.h"
#include "platform/phase_clock.h"
#include "services/services.h"

namespace vx {

namespace {

bool tracing() { return run.trace_flags != 0; }

void recompute_shown_objective() { opt.shown_objective = static_cast<float>(opt.objective_sign * opt.objective_sum); }

// Once phase 1 has ended, and throughout the dual method, an artificial
// column's upper bound is 0: the ratio test and the upper-bound repair then
// keep it at zero or drive it out, and no pivot can raise it. An artificial
// that a phase 1 left basic at a value beyond epsilon (its row holding within
// the tolerance of singles) is bounded by that value instead: it may fall,
// never rise, and leaving at its bound it moves nothing.
void bound_artificials() {
    for (int j = opt.pricing_limit + 1; j <= opt.column_count; ++j) {
        up(j) = 0;
        const int r = basic_row(j);
        if (r == 0) continue;
        const double value = element(static_cast<int16_t>(r), 0);
        if (value > static_cast<double>(run.epsilon))
            up(j) = std::nextafter(narrow_to_single(value), static_cast<float>(PLUS_INFINITY));
    }
}

// Artificial elimination after a feasible phase 1: each row whose basic
// column is artificial is pivoted on the nearest nonbasic column below
// pricing_limit with an entry; the search stops at the first basic column.
// An artificial column left at a value beyond epsilon (a phase 1 whose rows
// hold only within the tolerance of singles) stays basic instead: a pivot
// on a small entry would carry its value, divided by that entry, into the
// plan; bounded by 0, it leaves by the ratio test when a step moves it.
void eliminate_artificials() {
    for (int i = 1; i <= opt.m; ++i) {
        check_point();
        if (row_type(i) < ROW_LE || basis(i) <= opt.pricing_limit) continue;
        if (std::fabs(element(static_cast<int16_t>(i), 0)) > static_cast<double>(run.epsilon)) continue;
        for (int j = opt.pricing_limit; j >= 1; --j) {
            if (basic_row(j) != 0) break;
            const double a = element(static_cast<int16_t>(i), static_cast<int16_t>(j));
            if (std::fabs(a) > SMALL_DOUBLE) {
                read_entering_column(static_cast<int16_t>(j));
                pivot(static_cast<int16_t>(i), static_cast<int16_t>(j), basis(i));
                break;
            }
        }
    }
}

// Pricing: the column with the most negative reduced cost, or a free column
// with the largest reduced cost in magnitude (entering reversed when it is
// positive); ties keep the lowest column. The cost row is walked once.
void price() {
    double best = 0;
    opt.entering = 0;
    opt.reversed = false;
    for (const auto [j, d] : matrix_row_entries(opt.cost_row)) {
        if (j < 1 || j > opt.pricing_limit || basic_row(j) != 0) continue;
        if (!opt.passed_over.empty() && opt.passed_over[static_cast<size_t>(j)]) continue;
        const bool candidate = d < -METHOD_TOLERANCE || (lo(j) == MINUS_INFINITY && std::fabs(d) > METHOD_TOLERANCE);
        if (!candidate) continue;
        const double t = -std::fabs(d);
        if (t < best) {
            best = t;
            opt.entering = j;
            opt.reversed = d > 0;
            if (opt.smallest_index_rule) return;  // the first candidate, not the best
        }
    }
}

// A row that limits the entering column's step: its basic column reaches a
// bound at `ratio` (at `tolerant` with the bound moved out by the tolerance).
// `entry` is the row's entry in the entering column as the ratio test reads
// it: above 0 the basic column falls to its lower bound, below 0 it rises to
// its upper bound.
struct RowLimit {
    int16_t row;
    double entry;
    double ratio;
    double tolerant;
};

// The leaving row among `limits` (not empty), taken in two passes so that
// the pivot is not a tiny entry where ratios tie or nearly tie: the first
// pass finds the largest step the tolerance allows, the second takes, among
// the rows with a ratio up to it, the entry of the largest magnitude (ties
// keep the earlier row). Under the smallest-index rule the second pass takes
// instead, among those rows whose entry is not tiny against the largest of
// them (a long degenerate stretch would otherwise make many tiny pivots),
// the one whose basic column has the lowest index.
const RowLimit* choose_limit(const std::vector<RowLimit>& limits, bool smallest_index) {
    double allowed = static_cast<double>(PLUS_INFINITY);
    for (const RowLimit& l : limits) allowed = std::min(allowed, l.tolerant);
    double floor = 0;
    if (smallest_index) {
        for (const RowLimit& l : limits)
            if (l.ratio <= allowed) floor = std::max(floor, std::fabs(l.entry));
        floor *= SMALLEST_INDEX_PIVOT_FLOOR;
    }
    const RowLimit* chosen = nullptr;
    double largest = 0;
    for (const RowLimit& l : limits) {
        if (l.ratio > allowed) continue;
        if (smallest_index) {
            if (std::fabs(l.entry) < floor || (chosen != nullptr && basis(l.row) >= basis(chosen->row))) continue;
        } else if (!(std::fabs(l.entry) > largest)) {
            continue;
        }
        largest = std::fabs(l.entry);
        chosen = &l;
    }
    return chosen;
}

// The chosen row's basic column leaves: to its upper bound when it rises.
void take_leaving(const RowLimit& l) {
    opt.pivot_row = l.row;
    opt.leaving = basis(l.row);
    opt.to_upper = l.entry < 0;
}

// The ratio test for the entering column s; reads column s into
// entering_column (negated first when it enters reversed). Returns the step
// (u(s) for a bound flip, PLUS_INFINITY when nothing limits it).
//
// A row limits the step when its basic column reaches a bound: its lower
// bound (entry a > 0, ratio = value / a) or its upper bound (a < 0, ratio =
// (value - u) / a); a basic value beyond its bound by rounding counts as at
// the bound, so that no step goes backwards. The smallest ratio decides the
// step; the leaving row is taken in two passes, so that the pivot is not a
// tiny entry where ratios tie or nearly tie (degenerate steps at zero often
// do, and a pivot of 1E-9 ruins the tableau's accuracy): the first pass
// finds the largest step the tolerance allows, the second takes, among the
// rows with a ratio up to it, the entry of the largest magnitude; ties keep
// the earlier row.
double ratio_test() {
    const int16_t s = opt.entering;
    const double u = range_of(s);
    opt.pivot_row = 0;
    opt.leaving = 0;
    opt.to_upper = false;
    opt.entering_column.assign(static_cast<size_t>(opt.m) + 2, 0.0);
    if (opt.reversed) {
        reflect_sign(s) = static_cast<int16_t>(-reflect_sign(s));
        matrix_negate(opt.cost_row, s, opt.entering_column[static_cast<size_t>(opt.cost_row)]);
    } else {
        opt.entering_column[static_cast<size_t>(opt.cost_row)] = element(opt.cost_row, s);
    }
    std::vector<RowLimit> limits;
    double smallest = u;
    for (int i = 1; i <= opt.m; ++i) {
        if (row_type(i) < 1) continue;
        double a = 0;
        if (opt.reversed) {
            matrix_negate(static_cast<int16_t>(i), s, a);
        } else {
            a = element(static_cast<int16_t>(i), s);
        }
        opt.entering_column[static_cast<size_t>(i)] = a;
        if (row_type(i) < ROW_LE || std::fabs(a) <= METHOD_TOLERANCE) continue;
        const int16_t b = basis(i);
        RowLimit limit{static_cast<int16_t>(i), a, 0, 0};
        if (a > 0) {
            // the basic column b decreases towards its lower bound
            if (b != 0 && lo(b) == MINUS_INFINITY) continue;
            const double value = std::max(element(static_cast<int16_t>(i), 0), 0.0);
            limit.ratio = value / a;
            limit.tolerant = (value + METHOD_TOLERANCE) / a;
        } else {
            // the basic column b increases towards its upper bound
            if (b == 0 || up(b) == PLUS_INFINITY) continue;
            const double room = std::min(element(static_cast<int16_t>(i), 0) - range_of(b), 0.0);
            limit.ratio = room / a;
            limit.tolerant = (room - METHOD_TOLERANCE) / a;
        }
        limits.push_back(limit);
        smallest = std::min(smallest, limit.ratio);
    }
    opt.bound_flip = smallest == u;
    if (opt.bound_flip) return u;

    const RowLimit* chosen = choose_limit(limits, opt.smallest_index_rule);
    take_leaving(*chosen);
    return chosen->ratio;
}

// The entering column's reversal undone (ratio_test negated it when it
// entered reversed), for a column that does not enter after all.
void undo_reversal() {
    if (!opt.reversed) return;
    const int16_t s = opt.entering;
    reflect_sign(s) = static_cast<int16_t>(-reflect_sign(s));
    double v = 0;
    for (int i = 1; i <= opt.m; ++i)
        if (row_type(i) >= 1) matrix_negate(static_cast<int16_t>(i), s, v);
    matrix_negate(opt.cost_row, s, v);
    opt.reversed = false;
}

void pass_over(int16_t j) {
    opt.passed_over.resize(static_cast<size_t>(opt.column_count) + 1, 0);
    opt.passed_over[static_cast<size_t>(j)] = 1;
}

void clear_passed_over() { opt.passed_over.clear(); }

[[noreturn]] void abort_unbounded(int16_t s) {
    opt.outcome = OUTCOME_UNBOUNDED;  // before the trace block, which then tells of no bound flip
    if (tracing()) write_trace_block();
    optimizer_abort(std::string(ABORT_UNBOUNDED) + screen_name(column_name(s)) + std::string(ABORT_UNBOUNDED_END));
}

// A feasible phase 1 ends: the artificial columns bounded by 0 and driven
// out where they can be, the objective loaded.
void start_phase_2() {
    phase_mark("phase_1");
    clear_passed_over();
    opt.pricing_limit = static_cast<int16_t>(opt.column_count - opt.artificial_count);
    note_objective_moved();
    bound_artificials();
    eliminate_artificials();
    load_phase_2();
}

// End of a phase (no entering column). True when phase 2 has been loaded
// and the iterations go on; false when solving has ended.
bool end_of_phase() {
    opt.pricing_limit = static_cast<int16_t>(opt.column_count - opt.artificial_count);
    if (opt.phase == 2) {
        opt.outcome = OUTCOME_OPTIMAL;
        if (tracing()) write_trace_block();
        return false;
    }
    // An artificial sum left by the rounding of the planner's singles is no
    // infeasibility: the plan is judged row by row against its own data.
    if (opt.objective_sum < -static_cast<double>(run.epsilon)) {
        if (!plan_shortfalls(plan_values()).empty()) {
            opt.outcome = OUTCOME_INFEASIBLE;
            if (tracing()) write_trace_block();
            return false;
        }
        keep_row_allowances();
    }
    start_phase_2();
    return true;
}

}  // namespace

void note_objective_moved() {
    opt.degenerate_run = 0;
    opt.smallest_index_rule = false;
}

void note_step(double objective_before) {
    const double moved = std::fabs(opt.objective_sum - objective_before);
    if (moved > OBJECTIVE_MOVE * std::max(1.0, std::fabs(objective_before))) {
        note_objective_moved();
        return;
    }
    if (++opt.degenerate_run >= DEGENERATE_RUN_LIMIT) opt.smallest_index_rule = true;
}

void count_iteration() {
    if (run.iteration_count < ITERATION_LIMIT) ++run.iteration_count;
}

void begin_iteration() {
    check_point();
    count_iteration();
    ++opt.refresh_count;
    if (opt.refresh_count == run.trace_interval) {
        refresh_figures();
        if (tracing()) write_trace_block();
    }
}

void read_entering_column(int16_t s) {
    opt.entering_column.assign(static_cast<size_t>(opt.m) + 2, 0.0);
    for (int i = 1; i <= opt.m; ++i) {
        if (row_type(i) >= 1) opt.entering_column[static_cast<size_t>(i)] = element(static_cast<int16_t>(i), s);
    }
    opt.entering_column[static_cast<size_t>(opt.cost_row)] = element(opt.cost_row, s);
}

void pivot(int16_t r, int16_t s, int16_t q) {
    const int16_t N = opt.column_count;
    const std::vector<double>& column = opt.entering_column;

    // 1. the pivot row divided by the pivot element
    const double p = column[static_cast<size_t>(r)];
    if (std::fabs(p) > PIVOT_ZERO) row_divide(r, 0, N, p);

    // 2. column s eliminated from every other row of type 1 or more
    take_source_row(r, 0, N);
    for (int i = 1; i <= opt.m; ++i) {
        if (i == r || row_type(i) < 1) continue;
        const double e = column[static_cast<size_t>(i)];
        if (std::fabs(e) > PIVOT_ZERO) subtract_source_row(static_cast<int16_t>(i), r, 0, N, e);
    }

    // 3. and from the cost row, with the value it carries
    const double e = column[static_cast<size_t>(opt.cost_row)];
    if (std::fabs(e) > PIVOT_ZERO) {
        subtract_source_row(opt.cost_row, r, COST_ROW_FIRST_COLUMN, N, e);
        opt.objective_sum -= e * element(r, 0);
    }
    recompute_shown_objective();

    // 4. the basis
    basis(r) = s;
    basic_row(s) = r;
    if (q != 0) basic_row(q) = 0;
}

void complement(int16_t k) {
    const double u = range_of(k);
    for (int i = 1; i <= opt.m; ++i) {
        if (row_type(i) < 1) continue;
        double a = 0;
        matrix_negate(static_cast<int16_t>(i), k, a);
        if (a != 0) rhs_subtract(static_cast<int16_t>(i), -u * a);
    }
    double d = 0;
    matrix_negate(opt.cost_row, k, d);
    opt.objective_sum += u * d;
    recompute_shown_objective();
    bound_state(k) = static_cast<int16_t>(3 - bound_state(k));
}

void price_out_basis() {
    const int16_t N = opt.column_count;
    for (int i = 1; i <= opt.m; ++i) {
        if (row_type(i) < ROW_LE) continue;
        const int16_t c = basis(i);
        if (c == 0) continue;
        const double d = element(opt.cost_row, c);
        if (std::fabs(d) > PIVOT_ZERO) {
            row_subtract(opt.cost_row, static_cast<int16_t>(i), COST_ROW_FIRST_COLUMN, N, d);
            opt.objective_sum -= d * element(static_cast<int16_t>(i), 0);
        }
    }
    recompute_shown_objective();
}

void canonical_form() {
    const int16_t N = opt.column_count;
    for (int i = 1; i <= opt.m; ++i) {
        check_point();
        if (row_type(i) < ROW_LE) continue;
        const int16_t c = basis(i);
        if (c == 0) continue;
        basic_row(c) = static_cast<int16_t>(i);
        const double p = element(static_cast<int16_t>(i), c);
        if (std::fabs(p) > PIVOT_ZERO) row_divide(static_cast<int16_t>(i), 0, N, p);
        const double d = element(opt.cost_row, c);
        if (std::fabs(d) > PIVOT_ZERO) {
            row_subtract(opt.cost_row, static_cast<int16_t>(i), COST_ROW_FIRST_COLUMN, N, d);
            opt.objective_sum -= d * element(static_cast<int16_t>(i), 0);
        }
        for (int k = 1; k <= opt.m; ++k) {
            if (k == i || row_type(k) < 1) continue;
            const double e = element(static_cast<int16_t>(k), c);
            if (std::fabs(e) > PIVOT_ZERO) row_subtract(static_cast<int16_t>(k), static_cast<int16_t>(i), 0, N, e);
        }
    }
    recompute_shown_objective();
}

void load_phase_2() {
    const int16_t N = opt.column_count;
    // the cost row's stored columns, then the objective row's entries
    std::vector<int16_t> stored;
    for (const auto [j, v] : matrix_row_entries(opt.cost_row))
        if (j >= 1 && j <= N) stored.push_back(j);
    std::vector<std::pair<int16_t, double>> objective;
    for (const auto [j, v] : matrix_row_entries(run.objective_row))
        if (j >= 1 && j <= N) objective.emplace_back(j, v);
    size_t k = 0;
    for (const int16_t c : stored) {
        while (k < objective.size() && objective[k].first < c) ++k;
        if (k == objective.size() || objective[k].first != c) matrix_put(opt.cost_row, c, 0.0);
    }
    for (const auto& [c, a] : objective) matrix_put(opt.cost_row, c, -a * opt.objective_sign);
    opt.objective_sum = -element(run.objective_row, 0) * opt.objective_sign;
    recompute_shown_objective();
    opt.phase = 2;
    opt.pricing_limit = static_cast<int16_t>(N - opt.artificial_count);
}

void run_primal() {
    if (opt.phase == 1 && !(std::fabs(opt.objective_sum) > static_cast<double>(run.epsilon))) {
        start_phase_2();  // no phase 1 needed
    }
    for (;;) {
        begin_iteration();
        price();
        if (opt.entering == 0) {
            if (end_of_phase()) continue;
            return;
        }
        const double before = opt.objective_sum;
        const double step = ratio_test();
        if (step == static_cast<double>(PLUS_INFINITY)) {
            // A ray whose cost is the rounding of the planner's singles
            // proves nothing: the column is passed over until the next step.
            if (!reduced_cost_is_noise(opt.entering, opt.entering_column[static_cast<size_t>(opt.cost_row)]))
                abort_unbounded(opt.entering);
            undo_reversal();
            pass_over(opt.entering);
            continue;
        }
        clear_passed_over();
        if (opt.to_upper) complement(opt.leaving);
        if (opt.bound_flip) {
            complement(opt.entering);
            note_step(before);
            continue;
        }
        pivot(opt.pivot_row, opt.entering, opt.leaving);
        note_step(before);
        // A phase 1 whose artificial sum is already 0 and that only makes
        // degenerate steps has found a feasible plan: phase 2 starts there.
        if (opt.phase == 1 && opt.smallest_index_rule && !(opt.objective_sum < -static_cast<double>(run.epsilon)))
            start_phase_2();
    }
}

namespace {

// A nonbasic column on a bound that an equation implied, not the planner,
// whose reduced cost asks to move it past that bound; 0 when there is none.
int16_t column_pressing_derived_bound() {
    for (int j = 1; j <= opt.n; ++j) {
        if (!opt.derived_bound[static_cast<size_t>(j)] || basic_row(j) != 0) continue;
        const bool on_upper = bound_state(j) == 2 && opt.stated_up[static_cast<size_t>(j)] == PLUS_INFINITY;
        const bool on_lower = bound_state(j) == 1 && opt.stated_lo[static_cast<size_t>(j)] == MINUS_INFINITY;
        if (!on_upper && !on_lower) continue;
        const double d = element(opt.cost_row, static_cast<int16_t>(j));
        if (d > METHOD_TOLERANCE && !reduced_cost_is_noise(static_cast<int16_t>(j), d)) return static_cast<int16_t>(j);
    }
    return 0;
}

// Column j moved past its bound (its coordinate going below 0) until a basic
// column reaches a bound of its own, then pivoted in at that row: the plan
// moves only as far as the rows allow, and j is basic. The leaving column is
// chosen as in the primal ratio test (the largest entry among the rows the
// tolerance lets tie).
void enter_past_derived_bound(int16_t j) {
    read_entering_column(j);
    // the column moves the other way: its entries are read negated
    std::vector<RowLimit> limits;
    for (int i = 1; i <= opt.m; ++i) {
        if (row_type(i) < ROW_LE) continue;
        const double a = opt.entering_column[static_cast<size_t>(i)];
        if (std::fabs(a) <= METHOD_TOLERANCE) continue;
        const int16_t b = basis(i);
        const double value = element(static_cast<int16_t>(i), 0);
        if (a < 0) {
            // the basic column decreases towards its lower bound
            if (b != 0 && lo(b) == MINUS_INFINITY) continue;
            const double room = std::max(value, 0.0);
            limits.push_back({static_cast<int16_t>(i), -a, room / -a, (room + METHOD_TOLERANCE) / -a});
        } else {
            // the basic column increases towards its upper bound
            if (b == 0 || up(b) == PLUS_INFINITY) continue;
            const double room = std::max(range_of(b) - value, 0.0);
            limits.push_back({static_cast<int16_t>(i), -a, room / a, (room + METHOD_TOLERANCE) / a});
        }
    }
    if (limits.empty()) abort_unbounded(j);
    opt.entering = j;
    opt.bound_flip = false;
    take_leaving(*choose_limit(limits, false));
    if (opt.to_upper) complement(opt.leaving);
    pivot(opt.pivot_row, j, opt.leaving);
}

// The derived bound of basic column j dropped: a complemented column is
// measured from its lower bound again (its row negated so that it stands at
// +1), its range is gone, and a lower bound the planner did not state is
// gone too (the column was measured from 0, so nothing moves).
void drop_derived_bound(int16_t j) {
    if (bound_state(j) == 2) {
        complement(j);
        row_divide(basic_row(j), 0, opt.column_count, -1.0);
    }
    if (opt.stated_up[static_cast<size_t>(j)] == PLUS_INFINITY) up(j) = PLUS_INFINITY;
    if (opt.stated_lo[static_cast<size_t>(j)] == MINUS_INFINITY) lo(j) = MINUS_INFINITY;
    opt.derived_bound[static_cast<size_t>(j)] = 0;
}

}  // namespace

void leave_derived_bounds() {
    while (opt.outcome == OUTCOME_OPTIMAL) {
        const int16_t j = column_pressing_derived_bound();
        if (j == 0) return;
        opt.outcome = OUTCOME_NONE;
        begin_iteration();
        enter_past_derived_bound(j);
        drop_derived_bound(j);
        run_primal();
    }
}

void solve() {
    check_point();
    run.iteration_count = 0;
    take_planner_data();
    transform_bounds();
    phase_mark("transform_bounds");
    if (opt.method == METHOD_DUAL) {
        run_dual();
    } else {
        canonical_form();
        if (tracing()) write_trace_block();
        phase_mark("canonical_form");
        run_primal();
    }
    leave_derived_bounds();
    phase_mark(opt.method == METHOD_DUAL ? "dual" : "phase_2");
    check_plan();
    phase_mark("check_plan");
    write_ranges_file();  // before the write-back turns the ranges back into bounds
    write_back();
}

}  // namespace vx
