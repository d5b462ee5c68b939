// The plan judged against the planner's data.
//
// The data reach the optimizer as singles, good to about seven digits, and
// the method works in double precision on them: a row of a feasible model may
// miss its limit by the rounding of its own data (9.293 x = 65.9803 and
// 138.22 x >= 981.362 hold together at x = 7.1 only within 1E-07 of their
// magnitude). So a row counts as held when its shortfall is at most
// FEASIBILITY_TOLERANCE times the larger of 1 and the sum of |a_ij x_j| and
// |limit|, and a bound when the value misses it by at most that times the
// larger of 1 and the bound.
//
// The rows, the objective and the stated bounds are taken when solving
// starts, before the bounds are transformed and the first pivot changes the
// tableau; every judgement below recomputes the rows from the plan's values
// in double precision, never from the transformed right-hand sides.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/numforms.h"
#include "matrix/matrix.h"
#include "optimizer/optimizer.h"
#include "optimizer/texts.h"

namespace vx {

namespace {

constexpr double NONE = static_cast<double>(PLUS_INFINITY);

bool has_limit(double v) { return std::fabs(v) < NONE; }

// The stored entries of tableau row i in the structural columns.
std::vector<std::pair<int16_t, double>> structural_entries(int16_t i) {
    std::vector<std::pair<int16_t, double>> entries;
    for (const auto [j, a] : matrix_row_entries(i))
        if (j >= 1 && j <= opt.n && a != 0) entries.emplace_back(j, a);
    return entries;
}

// The magnitude a row's shortfall is measured against: sum |a_ij x_j| plus
// the magnitude of its limit, at least 1. A shortfall within the tolerance
// of it is one that rounding each of the row's data by that relative amount
// can make up (its backward error).
double row_magnitude(const OptimizerState::PlannerRow& row, const std::vector<double>& x) {
    double limit = 0;
    if (has_limit(row.lower)) limit = std::max(limit, std::fabs(row.lower));
    if (has_limit(row.upper)) limit = std::max(limit, std::fabs(row.upper));
    double sum = 0;
    for (const auto& [j, a] : row.entries) sum += std::fabs(a * x[static_cast<size_t>(j)]);
    return std::max(1.0, sum + limit);
}

double row_activity(const OptimizerState::PlannerRow& row, const std::vector<double>& x) {
    double sum = 0;
    for (const auto& [j, a] : row.entries) sum += a * x[static_cast<size_t>(j)];
    return sum;
}

double row_shortfall(const OptimizerState::PlannerRow& row, double activity) {
    double miss = 0;
    if (has_limit(row.lower)) miss = std::max(miss, row.lower - activity);
    if (has_limit(row.upper)) miss = std::max(miss, activity - row.upper);
    return miss;
}

// The planner's row of tableau row i, or nullptr.
const OptimizerState::PlannerRow* planner_row(int i) {
    for (const OptimizerState::PlannerRow& row : opt.planner_rows)
        if (row.row == i) return &row;
    return nullptr;
}

double bound_magnitude(float bound) { return std::max(1.0, std::fabs(static_cast<double>(bound))); }

}  // namespace

void record_stated_bounds() {
    opt.stated_lo.assign(static_cast<size_t>(opt.n) + 1, 0);
    opt.stated_up.assign(static_cast<size_t>(opt.n) + 1, 0);
    for (int j = 1; j <= opt.n; ++j) {
        opt.stated_lo[static_cast<size_t>(j)] = lo(j);
        opt.stated_up[static_cast<size_t>(j)] = up(j);
    }
}

void mark_derived_bounds() {
    opt.derived_bound.assign(static_cast<size_t>(opt.n) + 1, 0);
    for (int j = 1; j <= opt.n; ++j) {
        const bool upper = opt.stated_up[static_cast<size_t>(j)] == PLUS_INFINITY && up(j) != PLUS_INFINITY;
        const bool lower = opt.stated_lo[static_cast<size_t>(j)] == MINUS_INFINITY && lo(j) != MINUS_INFINITY;
        opt.derived_bound[static_cast<size_t>(j)] = upper || lower ? 1 : 0;
    }
}

void take_planner_data() {
    opt.planner_rows.clear();
    for (int i = 1; i <= opt.m; ++i) {
        const int16_t type = row_type(i);
        if (type < ROW_LE) continue;
        OptimizerState::PlannerRow row;
        row.row = static_cast<int16_t>(i);
        const double b = static_cast<double>(row_rhs(i));
        row.lower = -NONE;
        row.upper = NONE;
        if (opt.range_row[static_cast<size_t>(i)]) {
            const double other = static_cast<double>(row_upper(i));
            row.lower = std::min(b, other);
            row.upper = std::max(b, other);
        } else if (type == ROW_LE) {
            row.upper = b;
        } else if (type == ROW_GE) {
            row.lower = b;
        } else {
            row.lower = row.upper = b;
        }
        row.entries = structural_entries(static_cast<int16_t>(i));
        opt.planner_rows.push_back(std::move(row));
    }
    opt.objective_entries = structural_entries(run.objective_row);
    opt.objective_rhs = static_cast<double>(row_rhs(run.objective_row));

    // the row each auxiliary column belongs to
    opt.owner_row.assign(static_cast<size_t>(opt.column_count) + 1, 0);
    for (int i = 1; i <= opt.m; ++i) {
        if (slack_column(i) != 0) opt.owner_row[static_cast<size_t>(slack_column(i))] = static_cast<int16_t>(i);
        const int c = std::abs(aux_column(i));
        if (c != 0) opt.owner_row[static_cast<size_t>(c)] = static_cast<int16_t>(i);
    }
}

double plan_value(int j) {
    double v = lo(j) == MINUS_INFINITY ? 0.0 : static_cast<double>(lo(j));
    if (bound_state(j) == 2) v += static_cast<double>(up(j));
    const int k = basic_row(j);
    if (k != 0) {
        const double b = element(static_cast<int16_t>(k), 0);
        v = bound_state(j) == 1 ? v + b : v - b;
    }
    if (j <= opt.n && !opt.widened.empty() && opt.widened[static_cast<size_t>(j)]) {
        v = std::clamp(v, static_cast<double>(lo(j)), static_cast<double>(opt.stated_upper[static_cast<size_t>(j)]));
    }
    return reflect_sign(j) * v;
}

std::vector<double> plan_values() {
    std::vector<double> x(static_cast<size_t>(opt.n) + 1, 0.0);
    for (int j = 1; j <= opt.n; ++j) x[static_cast<size_t>(j)] = plan_value(j);
    return x;
}

double plan_objective(const std::vector<double>& x) {
    double sum = 0;
    for (const auto& [j, c] : opt.objective_entries) sum += c * x[static_cast<size_t>(j)];
    return sum - opt.objective_rhs;
}

namespace {

// What rounding the planner's rows may make a row miss, or a column's value
// move, at the plan x of the current basis, to first order:
//   a basic column j (in tableau row r) moves by up to
//     spread(j) = ROUNDING_OF_SINGLES x sum over rows k of |B^-1(r, k)| x magnitude(k),
//   B^-1(r, k) being, up to its sign, row r's entry in the auxiliary column
//   of row k (that column started as +-e_k);
//   row i may miss by FEASIBILITY_TOLERANCE x magnitude(i) + sum |a_ij| spread(j),
//   column j its bound by FEASIBILITY_TOLERANCE x max(1, |bound|) + spread(j).
// A shortfall within that allowance is the rounding of the singles through
// the rows that fix the plan. What the other rows add is taken up to
// PROPAGATION_LIMIT times the row's own part: a basis that magnifies the
// rounding more than that is too ill-conditioned for its plan to prove
// anything (a dual iteration far from a feasible plan reaches values of
// 1E+10 and more), and only the row's own data then count.
struct Allowances {
    std::vector<double> row;     // [i], tableau row i
    std::vector<double> column;  // [j], structural column j
};

Allowances plan_allowances(const std::vector<double>& x) {
    Allowances a;
    a.row.assign(static_cast<size_t>(opt.m) + 1, 0.0);
    a.column.assign(static_cast<size_t>(opt.n) + 1, 0.0);
    std::vector<double> magnitude(static_cast<size_t>(opt.m) + 1, 0.0);
    for (const OptimizerState::PlannerRow& row : opt.planner_rows)
        magnitude[static_cast<size_t>(row.row)] = row_magnitude(row, x);
    for (int j = 1; j <= opt.n; ++j) {
        const int r = basic_row(j);
        if (r == 0) continue;
        double spread = 0;
        for (const OptimizerState::PlannerRow& row : opt.planner_rows) {
            const int c = std::abs(aux_column(row.row));
            if (c == 0) continue;
            spread += std::fabs(element(static_cast<int16_t>(r), static_cast<int16_t>(c))) *
                      magnitude[static_cast<size_t>(row.row)];
        }
        a.column[static_cast<size_t>(j)] = ROUNDING_OF_SINGLES * spread;
    }
    for (const OptimizerState::PlannerRow& row : opt.planner_rows) {
        const double own = FEASIBILITY_TOLERANCE * magnitude[static_cast<size_t>(row.row)];
        double moved = 0;
        for (const auto& [j, v] : row.entries) moved += std::fabs(v) * a.column[static_cast<size_t>(j)];
        a.row[static_cast<size_t>(row.row)] = own + std::min(moved, PROPAGATION_LIMIT * own);
    }
    return a;
}

// What column j's value may miss a bound of the magnitude given by.
double column_allowance(const Allowances& allowed, int j, double magnitude) {
    const double own = FEASIBILITY_TOLERANCE * magnitude;
    return own + std::min(allowed.column[static_cast<size_t>(j)], PROPAGATION_LIMIT * own);
}

// How far column j's value misses its stated bounds, and the bound's magnitude.
double bound_shortfall(int j, double v, double& magnitude) {
    const float l = opt.stated_lo[static_cast<size_t>(j)];
    const float u = opt.stated_up[static_cast<size_t>(j)];
    double miss = 0;
    magnitude = 1;
    if (l != MINUS_INFINITY && static_cast<double>(l) - v > miss) {
        miss = static_cast<double>(l) - v;
        magnitude = bound_magnitude(l);
    }
    if (u != PLUS_INFINITY && v - static_cast<double>(u) > miss) {
        miss = v - static_cast<double>(u);
        magnitude = bound_magnitude(u);
    }
    return miss;
}

// A row's allowance: the current one, or the one its shortfall was accepted
// by (a row that held when phase 1 ended, or when the dual method passed it,
// holds by that allowance as long as its shortfall does not grow: another
// basis judges the same plan by other rows).
double row_allowance(const Allowances& allowed, int i) {
    const double kept = static_cast<size_t>(i) < opt.kept_allowance.size() ? opt.kept_allowance[static_cast<size_t>(i)] : 0;
    return std::max(allowed.row[static_cast<size_t>(i)], kept);
}

void keep_allowance(int i, double allowance) {
    if (opt.kept_allowance.size() <= static_cast<size_t>(opt.m)) opt.kept_allowance.resize(static_cast<size_t>(opt.m) + 1, 0);
    opt.kept_allowance[static_cast<size_t>(i)] = std::max(opt.kept_allowance[static_cast<size_t>(i)], allowance);
}

}  // namespace

void keep_row_allowances() {
    const Allowances allowed = plan_allowances(plan_values());
    for (const OptimizerState::PlannerRow& row : opt.planner_rows) keep_allowance(row.row, allowed.row[static_cast<size_t>(row.row)]);
}

std::vector<Shortfall> plan_shortfalls(const std::vector<double>& x) {
    std::vector<Shortfall> found;
    const Allowances allowed = plan_allowances(x);
    for (const OptimizerState::PlannerRow& row : opt.planner_rows) {
        const double miss = row_shortfall(row, row_activity(row, x));
        if (miss > row_allowance(allowed, row.row)) found.push_back({true, row.row, miss});
    }
    for (int j = 1; j <= opt.n; ++j) {
        double magnitude = 1;
        const double miss = bound_shortfall(j, x[static_cast<size_t>(j)], magnitude);
        if (miss > column_allowance(allowed, j, magnitude)) found.push_back({false, static_cast<int16_t>(j), miss});
    }
    return found;
}

bool shortfall_within_tolerance(int16_t r, double amount) {
    const int b = basis(r);
    const std::vector<double> x = plan_values();
    const Allowances allowed = plan_allowances(x);
    // a structural column: its own bound (one derived from an equation
    // stands for the rows that gave it: the whole plan must hold)
    if (b >= 1 && b <= opt.n && !opt.derived_bound[static_cast<size_t>(b)]) {
        double magnitude = 1;
        (void)bound_shortfall(b, x[static_cast<size_t>(b)], magnitude);
        return amount <= column_allowance(allowed, b, magnitude);
    }
    // a slack or an artificial column: its shortfall is its row's
    const int owner = b > opt.n && b <= opt.column_count ? opt.owner_row[static_cast<size_t>(b)] : 0;
    if (owner != 0 && planner_row(owner) != nullptr) {
        if (!(amount <= row_allowance(allowed, owner))) return false;
        keep_allowance(owner, allowed.row[static_cast<size_t>(owner)]);
        return true;
    }
    return plan_shortfalls(x).empty();
}

bool reduced_cost_is_noise(int16_t j, double d) {
    // the column's cost in the phase's objective, and its entries
    double scale = 0;
    std::vector<std::pair<int16_t, double>> entries;
    if (j <= opt.n) {
        if (opt.phase == 2) {
            for (const auto& [k, c] : opt.objective_entries)
                if (k == j) scale += std::fabs(c);
        }
        for (const OptimizerState::PlannerRow& row : opt.planner_rows)
            for (const auto& [k, a] : row.entries)
                if (k == j) entries.emplace_back(row.row, a);
    } else if (opt.owner_row[static_cast<size_t>(j)] != 0) {
        entries.emplace_back(opt.owner_row[static_cast<size_t>(j)], 1.0);
    }
    // the rows' prices: the reduced costs of their auxiliary columns
    for (const auto& [i, a] : entries) {
        const int c = std::abs(aux_column(i));
        if (c != 0) scale += std::fabs(a * element(opt.cost_row, static_cast<int16_t>(c)));
    }
    return std::fabs(d) <= FEASIBILITY_TOLERANCE * std::max(1.0, scale);
}

void check_plan() {
    if (opt.outcome != OUTCOME_OPTIMAL) return;
    const std::vector<Shortfall> missed = plan_shortfalls(plan_values());
    if (missed.empty()) return;
    const Shortfall& first = missed.front();
    if (first.is_row) {
        optimizer_abort(std::string(ABORT_INACCURATE_ROW) + screen_name(row_name(first.index)) +
                        std::string(ABORT_UNBOUNDED_END));
    }
    optimizer_abort(std::string(ABORT_INACCURATE_COLUMN) + screen_name(column_name(first.index)) +
                    std::string(ABORT_UNBOUNDED_END));
}

}  // namespace vx
