#include "models/plan_ranges.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "models/dense_lu.h"

namespace vx {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// An entry of B^-1 a_k (B^-1 e_i) of this magnitude or less moves nothing.
constexpr double RANGING_ENTRY_ZERO = 1.0E-9;
// A basic variable this close to a bound (times the larger of 1 and the bound) stands at it.
constexpr double AT_BOUND = 1.0E-9;
// A row held as a bound is at its limit within this (times the larger of 1 and the limit).
constexpr double HELD_LIMIT = 1.0E-7;

// The interval of a parameter's move delta, with the variable (its index
// among the model's variables, -1 for none) at each end.
struct Move {
    double down = -INF, up = INF;
    int at_down = -1, at_up = -1;
    void lower_to(double d, int v) {
        if (d > down) down = d, at_down = v;
    }
    void upper_to(double d, int v) {
        if (d < up) up = d, at_up = v;
    }
};

// The model's variables: its columns 0..nc-1, then its rows' activities nc + i.
struct ModelLp {
    const MpsModel& model;
    const ModelSolution& solution;
    std::vector<ColumnStatus> status;  // per variable
    std::vector<int> position;         // per row: its position in B, -1 for the objective
    size_t nc = 0;

    bool is_row(size_t v) const { return v >= nc; }
    double lower(size_t v) const { return is_row(v) ? model.rows[v - nc].lower() : model.columns[v].lower; }
    double upper(size_t v) const { return is_row(v) ? model.rows[v - nc].upper() : model.columns[v].upper; }
    double value(size_t v) const { return is_row(v) ? solution.rows[v - nc].activity : solution.columns[v].value; }
    bool fixed(size_t v) const { return std::isfinite(lower(v)) && lower(v) == upper(v); }
    bool free(size_t v) const { return !std::isfinite(lower(v)) && !std::isfinite(upper(v)); }
    const std::string& name(size_t v) const { return is_row(v) ? model.rows[v - nc].name : model.columns[v].name; }
    // the direction the variable may leave its bound in: +1 up from its lower, -1 down from its upper, 0 free
    double orientation(size_t v) const {
        return status[v] == ColumnStatus::at_lower ? 1.0 : status[v] == ColumnStatus::at_upper ? -1.0 : 0.0;
    }
};

// The ends of a parameter moved by delta from `line.value`, the objective
// there z + slope x delta.
void set_ends(const ModelLp& lp, ModelRange& line, const Move& move, double z, double slope) {
    auto end = [&](double delta, int v, ModelRangeEnd& out) {
        out.limit = line.value + delta;
        out.variable = v >= 0 ? lp.name(static_cast<size_t>(v)) : std::string();
        if (std::isfinite(delta)) out.objective = z + slope * delta;
        else out.objective = slope == 0 ? z : (slope * delta < 0 ? -INF : INF);
    };
    end(move.down, move.at_down, line.lower);
    end(move.up, move.at_up, line.upper);
}

// The model's statuses of the rows from VX.BAS, and of the rows held as
// bounds from the mapped solution. False with the reason when they do not fit.
bool row_statuses(const PlanImport& plan, const RunState& after, const BasisFile& basis, const ModelSolution& solution,
                  std::vector<ColumnStatus>& rows, std::string& reason) {
    const MpsModel& model = plan.model;
    rows.assign(model.rows.size(), ColumnStatus::basic);
    std::unordered_map<std::string, size_t> system_row, system_column;
    for (int16_t i = 1; i <= after.row_count; ++i) system_row.emplace(row_name(after, i), static_cast<size_t>(i));
    for (int16_t j = 1; j <= after.col_count; ++j) system_column.emplace(column_name(after, j), static_cast<size_t>(j));
    for (size_t i = 0; i < model.rows.size(); ++i) {
        const int p = plan.model_row_to_plan[i];
        if (static_cast<int>(i) == model.objective || p < 0) continue;
        const PlanRow& row = plan.rows[static_cast<size_t>(p)];
        const auto it = system_row.find(row.name);
        if (it == system_row.end() || it->second >= basis.row_status.size() || basis.row_status[it->second] == 0) {
            reason = "row " + model.rows[i].name + " has no status in the final basis";
            return false;
        }
        const int16_t st = basis.row_status[it->second];
        if (st == BASIS_BASIC) continue;
        const bool system_at_upper = row.sense == ROW_LE || (row.sense == ROW_RANGE && st == BASIS_AT_UPPER);
        rows[i] = system_at_upper != row.negated ? ColumnStatus::at_upper : ColumnStatus::at_lower;
    }
    // A column basic in the model while none of its columns in the system
    // is: one of its rows held as a bound holds it at that row's limit.
    std::vector<bool> basic_in_system(model.columns.size(), false), held(model.columns.size(), false);
    for (const PlanColumn& c : plan.columns) {
        const auto it = system_column.find(c.key_name);
        if (it != system_column.end() && it->second < basis.column_status.size() &&
            basis.column_status[it->second] == BASIS_BASIC)
            basic_in_system[static_cast<size_t>(c.model_column)] = true;
    }
    for (const BoundRow& b : plan.bound_rows) {
        const size_t k = static_cast<size_t>(plan.columns[static_cast<size_t>(b.column)].model_column);
        if (solution.columns[k].status != ColumnStatus::basic || basic_in_system[k] || held[k]) continue;
        if (!b.sets_lower && !b.sets_upper) continue;
        const MpsRow& row = model.rows[static_cast<size_t>(b.model_row)];
        const double act = solution.rows[static_cast<size_t>(b.model_row)].activity;
        auto at = [&](double limit) {
            return std::isfinite(limit) && std::fabs(act - limit) <= HELD_LIMIT * std::max(1.0, std::fabs(limit));
        };
        if (at(row.lower())) rows[static_cast<size_t>(b.model_row)] = ColumnStatus::at_lower;
        else if (at(row.upper())) rows[static_cast<size_t>(b.model_row)] = ColumnStatus::at_upper;
        else continue;
        held[k] = true;
    }
    for (size_t k = 0; k < model.columns.size(); ++k) {
        if (solution.columns[k].status == ColumnStatus::basic && !basic_in_system[k] && !held[k]) {
            reason = "column " + model.columns[k].name + " is basic in the model with no row holding it";
            return false;
        }
    }
    return true;
}

}  // namespace

bool plan_model_ranges(const PlanImport& plan, const RunState& after, const BasisFile& basis,
                       const ModelSolution& solution, ModelRanges& ranges, std::string& reason) {
    ranges = ModelRanges{};
    const MpsModel& model = plan.model;
    const size_t nc = model.columns.size(), nr = model.rows.size();
    if (solution.columns.size() != nc || solution.rows.size() != nr) {
        reason = "the solution is not the model's";
        return false;
    }
    std::vector<ColumnStatus> row_status;
    if (!row_statuses(plan, after, basis, solution, row_status, reason)) return false;

    ModelLp lp{model, solution, {}, std::vector<int>(nr, -1), nc};
    lp.status.resize(nc + nr);
    for (size_t k = 0; k < nc; ++k) lp.status[k] = solution.columns[k].status;
    for (size_t i = 0; i < nr; ++i) lp.status[nc + i] = row_status[i];
    size_t R = 0;
    for (size_t i = 0; i < nr; ++i)
        if (static_cast<int>(i) != model.objective) lp.position[i] = static_cast<int>(R++);
    std::vector<size_t> basic;  // the basic variables, by their position in B
    for (size_t v = 0; v < nc + nr; ++v) {
        if (v >= nc && lp.position[v - nc] < 0) continue;
        if (lp.status[v] == ColumnStatus::basic) basic.push_back(v);
    }
    if (basic.size() != R) {
        reason = "the final basis has " + std::to_string(basic.size()) + " basic variables for " + std::to_string(R) +
                 " rows";
        return false;
    }

    // B, factorised
    DenseLu lu(R);
    for (size_t u = 0; u < R; ++u) {
        const size_t v = basic[u];
        if (lp.is_row(v)) {
            lu.at(static_cast<size_t>(lp.position[v - nc]), u) = -1;
            continue;
        }
        for (const MpsEntry& e : model.columns[v].entries)
            if (lp.position[static_cast<size_t>(e.row)] >= 0) lu.at(static_cast<size_t>(lp.position[static_cast<size_t>(e.row)]), u) += e.value;
    }
    if (R > 0 && !lu.factor()) {
        reason = "the final basis is singular in the model's numbers";
        return false;
    }
    auto column_dot = [&](size_t k, const std::vector<double>& y) {
        double sum = 0;
        for (const MpsEntry& e : model.columns[k].entries) {
            const int p = lp.position[static_cast<size_t>(e.row)];
            if (p >= 0) sum += y[static_cast<size_t>(p)] * e.value;
        }
        return sum;
    };
    // pi and the reduced costs d (a row's: pi_i)
    std::vector<double> cost_basic(R, 0.0);
    for (size_t u = 0; u < R; ++u)
        if (!lp.is_row(basic[u])) cost_basic[u] = model.columns[basic[u]].cost;
    const std::vector<double> pi = R > 0 ? lu.solve_transposed(cost_basic) : std::vector<double>{};
    std::vector<double> d(nc + nr, 0.0);
    for (size_t k = 0; k < nc; ++k) d[k] = model.columns[k].cost - column_dot(k, pi);
    for (size_t i = 0; i < nr; ++i)
        if (lp.position[i] >= 0) d[nc + i] = pi[static_cast<size_t>(lp.position[i])];
    for (const double v : d)
        if (!std::isfinite(v)) {
            reason = "the final basis gives no finite prices in the model's numbers";
            return false;
        }

    const double s = plan.maximize ? -1.0 : 1.0;  // d, turned into a minimised objective's
    const double z = solution.objective;
    std::vector<size_t> nonbasic;
    for (size_t v = 0; v < nc + nr; ++v) {
        if (v >= nc && lp.position[v - nc] < 0) continue;
        if (lp.status[v] != ColumnStatus::basic && !lp.fixed(v)) nonbasic.push_back(v);
    }

    // a basic variable on a bound makes the basis degenerate
    for (const size_t v : basic) {
        const double x = lp.value(v);
        for (const double b : {lp.lower(v), lp.upper(v)})
            if (std::isfinite(b) && std::fabs(x - b) <= AT_BOUND * std::max(1.0, std::fabs(b))) ranges.degenerate = true;
    }

    // walk through the columns: the range of each objective coefficient
    ranges.columns.assign(nc, {});
    std::vector<double> unit(R, 0.0);
    for (size_t k = 0; k < nc; ++k) {
        ModelRange& line = ranges.columns[k];
        line.value = model.columns[k].cost;
        line.known = true;
        Move move;
        const auto at = std::find(basic.begin(), basic.end(), k);
        if (at == basic.end()) {
            const double o = lp.orientation(k);
            if (lp.free(k)) {
                move.lower_to(-d[k], static_cast<int>(k));
                move.upper_to(-d[k], static_cast<int>(k));
            } else if (!lp.fixed(k)) {
                // s o (d + delta) >= 0
                const double dk = s * o * d[k] < 0 ? 0.0 : d[k];
                if (s * o > 0) move.lower_to(-dk, static_cast<int>(k));
                else move.upper_to(-dk, static_cast<int>(k));
            }
        } else {
            // row u of B^-1, then alpha_uv for every nonbasic v
            const size_t u = static_cast<size_t>(at - basic.begin());
            std::fill(unit.begin(), unit.end(), 0.0);
            unit[u] = 1;
            const std::vector<double> rho = lu.solve_transposed(unit);
            for (const size_t v : nonbasic) {
                const double alpha = lp.is_row(v) ? -rho[static_cast<size_t>(lp.position[v - nc])] : column_dot(v, rho);
                if (std::fabs(alpha) <= RANGING_ENTRY_ZERO) continue;
                if (lp.free(v)) {
                    move.lower_to(0, static_cast<int>(v));
                    move.upper_to(0, static_cast<int>(v));
                    continue;
                }
                // s o (d_v - delta alpha) >= 0
                const double o = lp.orientation(v);
                const double e = std::max(s * o * d[v], 0.0);
                const double g = s * o * alpha;
                if (g > 0) move.upper_to(e / g, static_cast<int>(v));
                else move.lower_to(e / g, static_cast<int>(v));
            }
        }
        set_ends(lp, line, move, z, solution.columns[k].value);
    }

    // walk through the rows: the range of the limit each is held at
    ranges.rows.assign(nr, {});
    for (size_t i = 0; i < nr; ++i) {
        ModelRange& line = ranges.rows[i];
        const MpsRow& row = model.rows[i];
        if (lp.position[i] < 0 || row.kind == MpsRowKind::free) continue;
        line.known = true;
        Move move;
        const size_t self = nc + i;
        const double lo = row.lower(), hi = row.upper(), act = lp.value(self);
        double slope = 0;
        if (lp.status[self] != ColumnStatus::basic) {
            line.value = lp.status[self] == ColumnStatus::at_upper ? hi : lo;
            line.dual = d[self];
            slope = d[self];
            std::fill(unit.begin(), unit.end(), 0.0);
            unit[static_cast<size_t>(lp.position[i])] = 1;
            const std::vector<double> w = lu.solve(unit);
            for (size_t u = 0; u < R; ++u) {
                const double wu = w[u];
                if (std::fabs(wu) <= RANGING_ENTRY_ZERO) continue;
                const size_t v = basic[u];
                const double l = lp.lower(v), h = lp.upper(v);
                double x = lp.value(v);
                if (std::isfinite(l)) x = std::max(x, l);
                if (std::isfinite(h)) x = std::min(x, h);
                if (wu > 0) {
                    if (std::isfinite(h)) move.upper_to((h - x) / wu, static_cast<int>(v));
                    if (std::isfinite(l)) move.lower_to((l - x) / wu, static_cast<int>(v));
                } else {
                    if (std::isfinite(l)) move.upper_to((l - x) / wu, static_cast<int>(v));
                    if (std::isfinite(h)) move.lower_to((h - x) / wu, static_cast<int>(v));
                }
            }
        } else {
            // the nearer limit may move up to the activity, and away from it without end
            const bool upper_held = std::isfinite(hi) && (!std::isfinite(lo) || std::fabs(hi - act) <= std::fabs(act - lo));
            line.value = upper_held ? hi : lo;
            if (lo == hi) {
                move.lower_to(act - line.value, static_cast<int>(self));
                move.upper_to(act - line.value, static_cast<int>(self));
            } else if (upper_held) {
                move.lower_to(std::min(act - line.value, 0.0), static_cast<int>(self));
            } else {
                move.upper_to(std::max(act - line.value, 0.0), static_cast<int>(self));
            }
        }
        set_ends(lp, line, move, z, slope);
    }
    ranges.column_status.assign(lp.status.begin(), lp.status.begin() + static_cast<long>(nc));
    ranges.row_status = row_status;
    return true;
}

}  // namespace vx
