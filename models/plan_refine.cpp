#include "models/plan_refine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "common/listfile.h"
#include "models/dense_lu.h"
#include "platform/errors.h"

namespace vx {

namespace {

constexpr int16_t AT_LOWER = BASIS_AT_LOWER, BASIC = BASIS_BASIC, AT_UPPER = BASIS_AT_UPPER;
// A basis whose duals price the rows' size at more than this many times the
// objective's own size decides nothing within the digits of singles.
constexpr double ILL_CONDITIONED_MAGNIFICATION = 1.0E+03;

// The activity a nonbasic row is held at.
double held_activity(const PlanRow& row, int16_t status) {
    if (row.sense == ROW_RANGE) return status == AT_UPPER ? row.upper : row.lower;
    return row.sense == ROW_LE ? row.upper : row.lower;
}

}  // namespace

bool plan_refine_records(const PlanImport& plan, const RunState& after, const BasisFile& basis,
                         SolutionRecords& records, double& objective, std::string& doubt) {
    doubt.clear();
    std::string pricing_fault;
    const size_t n = plan.columns.size();
    const size_t m = plan.rows.size();
    if (basis.column_status.size() != static_cast<size_t>(after.col_count) + 1 ||
        basis.row_status.size() != static_cast<size_t>(after.row_count) + 1 || records.columns.size() != basis.column_status.size() ||
        records.rows.size() != basis.row_status.size())
        return false;

    // The run record's columns and rows by the plan's indices.
    std::unordered_map<std::string, size_t> column_of, row_of;
    for (size_t k = 0; k < n; ++k) column_of.emplace(plan.columns[k].key_name, k);
    for (size_t p = 0; p < m; ++p) row_of.emplace(plan.rows[p].name, p);
    std::vector<size_t> system_column(n, 0), system_row(m, 0);
    std::vector<int16_t> column_status(n, 0), row_status(m, BASIC);
    for (size_t j = 1; j < basis.column_status.size(); ++j) {
        const auto it = column_of.find(column_name(after, static_cast<int>(j)));
        if (it == column_of.end() || basis.column_status[j] == 0) return false;
        system_column[it->second] = j;
        column_status[it->second] = basis.column_status[j];
    }
    for (size_t i = 1; i < basis.row_status.size(); ++i) {
        if (basis.row_status[i] == 0) continue;
        const auto it = row_of.find(row_name(after, static_cast<int>(i)));
        if (it == row_of.end()) return false;
        system_row[it->second] = i;
        row_status[it->second] = basis.row_status[i];
    }
    // A row the run did not hold as a constraint row stands in the basis by
    // its own activity; every column must have come through.
    for (size_t k = 0; k < n; ++k)
        if (column_status[k] == 0) return false;

    // The unknowns: the basic columns, then the basic rows' activities.
    std::vector<size_t> basic_columns, basic_rows;
    for (size_t k = 0; k < n; ++k)
        if (column_status[k] == BASIC) basic_columns.push_back(k);
    for (size_t p = 0; p < m; ++p)
        if (row_status[p] == BASIC) basic_rows.push_back(p);
    if (basic_columns.size() + basic_rows.size() != m) return false;

    // The nonbasic columns at their bounds (the optimizer's value where the
    // bound is none: a column free of bounds stands where it was left).
    std::vector<double> y(n, 0.0);
    for (size_t k = 0; k < n; ++k) {
        const PlanColumn& c = plan.columns[k];
        const double left = records.columns[system_column[k]].value;
        if (column_status[k] == AT_LOWER) y[k] = std::isfinite(c.lower) ? c.lower : left;
        if (column_status[k] == AT_UPPER) y[k] = std::isfinite(c.upper) ? c.upper : left;
    }

    // B: row p, unknown u: the entry of basic column u, or -1 for row p's own activity.
    DenseLu lu(m);
    std::vector<size_t> unknown_of_column(n, m);
    for (size_t u = 0; u < basic_columns.size(); ++u) unknown_of_column[basic_columns[u]] = u;
    std::vector<double> rhs(m, 0.0);
    for (size_t p = 0; p < m; ++p) {
        const PlanRow& row = plan.rows[p];
        for (const PlanEntry& e : row.entries) {
            const size_t k = static_cast<size_t>(e.column);
            if (unknown_of_column[k] < m) lu.at(p, unknown_of_column[k]) += e.value;
            else rhs[p] -= e.value * y[k];
        }
        if (row_status[p] != BASIC) rhs[p] += held_activity(row, row_status[p]);
    }
    for (size_t u = 0; u < basic_rows.size(); ++u) lu.at(basic_rows[u], basic_columns.size() + u) = -1;
    if (!lu.factor()) return false;
    const std::vector<double> z = lu.solve(rhs);
    for (size_t u = 0; u < basic_columns.size(); ++u) y[basic_columns[u]] = z[u];

    // The duals: B' pi = the costs of the basic unknowns (a row's activity costs nothing).
    std::vector<double> costs(m, 0.0);
    for (size_t u = 0; u < basic_columns.size(); ++u) costs[u] = plan.columns[basic_columns[u]].cost;
    const std::vector<double> pi = lu.solve_transposed(costs);
    for (const double v : pi)
        if (!std::isfinite(v)) return false;
    for (const double v : y)
        if (!std::isfinite(v)) return false;

    // d = c - A' pi, the reduced costs of the model's objective as it stands.
    std::vector<double> d(n, 0.0);
    for (size_t k = 0; k < n; ++k) d[k] = plan.columns[k].cost;
    for (size_t p = 0; p < m; ++p)
        for (const PlanEntry& e : plan.rows[p].entries) d[static_cast<size_t>(e.column)] -= pi[p] * e.value;

    // The records in their own convention: the reduced cost as what the
    // minimised objective loses per unit moved off the bound (from the lower
    // bound up, or from the upper bound down), the dual as pi.
    const double sense = plan.maximize ? -1.0 : 1.0;
    objective = plan.objective_constant;
    for (size_t k = 0; k < n; ++k) {
        objective += plan.columns[k].cost * y[k];
        SolutionRecords::Column& rec = records.columns[system_column[k]];
        rec.value = y[k];
        const double direction = column_status[k] == AT_UPPER ? -1.0 : 1.0;
        rec.reduced_cost = column_status[k] == BASIC ? 0.0 : sense * direction * d[k];
    }
    for (size_t p = 0; p < m; ++p) {
        if (system_row[p] == 0) continue;
        records.rows[system_row[p]].dual = pi[p];
    }

    // The basis priced in the model's own numbers: every nonbasic column
    // and row must stand at the bound its reduced cost (its dual) asks for.
    double largest_cost = 1;
    for (const PlanColumn& c : plan.columns) largest_cost = std::max(largest_cost, std::fabs(c.cost));
    // each column's scale: the larger of 1, |c_k| and every |pi_p a_pk|
    std::vector<double> scale(n, 1.0);
    for (size_t k = 0; k < n; ++k) scale[k] = std::max(1.0, std::fabs(plan.columns[k].cost));
    for (size_t p = 0; p < m; ++p)
        for (const PlanEntry& e : plan.rows[p].entries) {
            const size_t k = static_cast<size_t>(e.column);
            scale[k] = std::max(scale[k], std::fabs(pi[p] * e.value));
        }
    for (size_t k = 0; k < n && pricing_fault.empty(); ++k) {
        const PlanColumn& c = plan.columns[k];
        if (column_status[k] == BASIC || c.lower == c.upper) continue;
        const double asked = column_status[k] == AT_UPPER ? -sense * d[k] : sense * d[k];
        if (asked < -MODEL_FEASIBILITY_TOLERANCE * scale[k])
            pricing_fault = "column " + plan.model.columns[static_cast<size_t>(c.model_column)].name;
    }
    for (size_t p = 0; p < m && pricing_fault.empty(); ++p) {
        const PlanRow& row = plan.rows[p];
        if (row_status[p] == BASIC || row.sense == ROW_EQ) continue;
        const bool at_upper = row.sense == ROW_LE || (row.sense == ROW_RANGE && row_status[p] == AT_UPPER);
        const double asked = at_upper ? -sense * pi[p] : sense * pi[p];
        if (asked < -MODEL_FEASIBILITY_TOLERANCE * largest_cost)
            pricing_fault = "row " + plan.model.rows[static_cast<size_t>(row.model_row)].name;
    }
    if (!pricing_fault.empty()) {
        doubt = "the plan found is not optimal for the model's own numbers (the reduced cost of " + pricing_fault +
                " asks to move it off its bound)";
        return true;
    }

    // The rows' rounding priced by their duals: where the duals magnify what
    // a row may miss within the tolerance far beyond the objective itself,
    // the optimum is not determined by the digits a single holds.
    std::vector<double> terms(m, 0.0);
    double objective_terms = 0;
    for (size_t k = 0; k < n; ++k) objective_terms += std::fabs(plan.columns[k].cost * y[k]);
    double priced = 0;
    for (size_t p = 0; p < m; ++p) {
        double t = std::max(std::fabs(plan.rows[p].lower), std::fabs(plan.rows[p].upper));
        if (!std::isfinite(t)) t = 0;
        for (const PlanEntry& e : plan.rows[p].entries) t += std::fabs(e.value * y[static_cast<size_t>(e.column)]);
        priced += std::fabs(pi[p]) * t;
    }
    const double own = std::max({1.0, std::fabs(objective), objective_terms});
    if (priced > ILL_CONDITIONED_MAGNIFICATION * own) {
        char times[32];
        std::snprintf(times, sizeof times, "%.3g", priced / own);
        doubt = std::string("the optimum is not determined by the model's numbers as singles hold them (its duals "
                            "magnify the rows' rounding ") + times + " times the objective's size)";
    }
    return true;
}

std::vector<ModelShortfall> model_shortfalls(const MpsModel& model, const ModelSolution& solution) {
    std::vector<ModelShortfall> found;
    std::vector<double> magnitude(model.rows.size(), 0.0);  // sum |a_ij x_j|
    for (size_t j = 0; j < model.columns.size() && j < solution.columns.size(); ++j) {
        const double x = solution.columns[j].value;
        for (const MpsEntry& e : model.columns[j].entries) magnitude[static_cast<size_t>(e.row)] += std::fabs(e.value * x);
    }
    for (size_t i = 0; i < model.rows.size() && i < solution.rows.size(); ++i) {
        const MpsRow& row = model.rows[i];
        if (row.kind == MpsRowKind::free) continue;
        const double lo = row.lower(), hi = row.upper(), act = solution.rows[i].activity;
        double limit = 0;
        if (std::isfinite(lo)) limit = std::max(limit, std::fabs(lo));
        if (std::isfinite(hi)) limit = std::max(limit, std::fabs(hi));
        const double scale = std::max(1.0, magnitude[i] + limit);
        const double miss = std::max({0.0, std::isfinite(lo) ? lo - act : 0.0, std::isfinite(hi) ? act - hi : 0.0});
        if (miss > MODEL_FEASIBILITY_TOLERANCE * scale) found.push_back({true, row.name, miss});
    }
    for (size_t j = 0; j < model.columns.size() && j < solution.columns.size(); ++j) {
        const MpsColumn& c = model.columns[j];
        const double x = solution.columns[j].value;
        double miss = 0, scale = 1;
        if (std::isfinite(c.lower) && c.lower - x > miss) {
            miss = c.lower - x;
            scale = std::max(1.0, std::fabs(c.lower));
        }
        if (std::isfinite(c.upper) && x - c.upper > miss) {
            miss = x - c.upper;
            scale = std::max(1.0, std::fabs(c.upper));
        }
        if (miss > MODEL_FEASIBILITY_TOLERANCE * scale) found.push_back({false, c.name, miss});
    }
    return found;
}

}  // namespace vx
