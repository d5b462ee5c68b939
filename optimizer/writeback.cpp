// Solution write-back: the final tableau turned back into the planner's
// values, the solution records appended to VX.DTA, and the shared tables.
//
// Records (list form, one line each):
//   1,j,value,reduced cost   for the structural columns j = 1..n
//   2,i,slack value,dual     for the constraint rows i (type 3 or more)
//   the 1Ah line
// The reduced cost is the cost-row entry: what the objective loses per unit
// the column is moved off the bound it stands at (never negative at the
// optimum); a basic column has none.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/basis_file.h"
#include "common/file_set.h"
#include "common/listfile.h"
#include "common/numforms.h"
#include "common/solution_records.h"
#include "matrix/matrix.h"
#include "optimizer/optimizer.h"

namespace vx {

namespace {

constexpr std::string_view END_LINE = "\x1A\r\n";

// The first record drops the 1Ah line the generator closed VX.DTA with, when
// there is one; an abort before it leaves the file complete as it was.
void start_solution_records() {
    if (opt.solution_started) return;
    opt.solution_started = true;
    const uint64_t size = opt.solution.size();
    if (size < END_LINE.size()) return;
    std::string tail(END_LINE.size(), '\0');
    opt.solution.read_at(size - END_LINE.size(),
                         std::span<uint8_t>(reinterpret_cast<uint8_t*>(tail.data()), tail.size()));
    if (tail != END_LINE) return;
    opt.solution.cut_at(size - END_LINE.size());
}

void write_record(long kind, long index, float value, float cost) {
    start_solution_records();
    opt.solution.write_line(list_record_line({kind, index, value, cost}));
}

// The basic value of row k as the final tableau holds it (double).
double basic_value(int k) { return opt.rhs[static_cast<size_t>(k)]; }

// VX.BAS: the final basis, by column and by constraint row.
void write_basis_file() {
    TextWriter out;
    out.create(run.home_path + std::string(FILE_BASIS));
    out.write_line(list_record_line({static_cast<long>(opt.m), static_cast<long>(opt.n)}));
    for (int j = 1; j <= opt.n; ++j) {
        const long status = basic_row(j) != 0 ? BASIS_BASIC : bound_state(j) == 2 ? BASIS_AT_UPPER : BASIS_AT_LOWER;
        out.write_line(list_record_line({BASIS_COLUMN, static_cast<long>(j), status}));
    }
    for (int i = 1; i <= opt.m; ++i) {
        if (row_type(i) < ROW_LE) continue;
        const int slack = slack_column(i);
        const int aux = std::abs(aux_column(i));
        long status = BASIS_AT_LOWER;
        if ((slack != 0 && basic_row(slack) != 0) || (aux != 0 && basic_row(aux) != 0)) {
            status = BASIS_BASIC;
        } else if (slack != 0 && bound_state(slack) == 2) {
            status = BASIS_AT_UPPER;
        }
        out.write_line(list_record_line({BASIS_ROW, static_cast<long>(i), status}));
    }
    // no feasible plan: what the last plan tried misses, row by row
    if (opt.outcome == OUTCOME_INFEASIBLE) {
        for (const Shortfall& s : plan_shortfalls(plan_values()))
            out.write_line(list_record_line({s.is_row ? BASIS_ROW_SHORTFALL : BASIS_COLUMN_SHORTFALL, static_cast<long>(s.index), s.amount}));
    }
    out.write_line("\x1A");
    out.close();
}

}  // namespace

float dual_value(int i) {
    const int16_t aux = aux_column(i);
    if (aux == 0) return 0;
    const int c = std::abs(aux);
    double d = opt.objective_sign * (aux > 0 ? 1.0 : -1.0) * element(opt.cost_row, static_cast<int16_t>(c));
    if (bound_state(c) == 2) d = -d;
    return narrow_to_single(d);
}

void write_back() {
    const int m = opt.m;
    const int n = opt.n;

    // 1.-2. the right-hand sides into the shared state
    run.infeasible_row_count = 0;
    opt.rhs.assign(static_cast<size_t>(m) + 2, 0.0);
    for (int i = 1; i <= m + 1; ++i) {
        opt.rhs[static_cast<size_t>(i)] = element(static_cast<int16_t>(i), 0);
        run.value_table[static_cast<size_t>(i)] = narrow_to_single(opt.rhs[static_cast<size_t>(i)]);
    }
    // The objective at the reported plan, from the planner's own data in
    // double precision (a fixed column widened for the method stands at its
    // stated value, so no epsilon of its cost is left in the objective).
    run.value_table[static_cast<size_t>(run.objective_row)] = narrow_to_single(-plan_objective(plan_values()));
    run.objective_value = -run.value_table[static_cast<size_t>(run.objective_row)];

    // 3. column records
    for (int j = 1; j <= n; ++j) {
        int16_t status = STATUS_AT_LOWER;
        if (bound_state(j) == 2) status = STATUS_AT_UPPER;
        if (basic_row(j) != 0) status = STATUS_BASIC;
        float v = column_value(j, basic_value);
        column_status(j) = status;

        double L = lo(j);
        double U = up(j);
        if (U != PLUS_INFINITY && L != MINUS_INFINITY) U = U + L;
        if (reflect_sign(j) != 1) {
            L = -static_cast<double>(up(j));
            U = -static_cast<double>(lo(j));
        }
        if (opt.derived_bound[static_cast<size_t>(j)]) {
            // a bound an equation implied goes back as the planner stated it
            L = opt.stated_lo[static_cast<size_t>(j)];
            U = opt.stated_up[static_cast<size_t>(j)];
        }
        if (opt.widened[static_cast<size_t>(j)]) {
            // a fixed column comes back with its stated bounds, its value inside them
            U = opt.stated_upper[static_cast<size_t>(j)];
            v = std::clamp(v, static_cast<float>(L), static_cast<float>(U));
        }
        float cost = 0;
        if (status != STATUS_BASIC) cost = narrow_to_single(reflect_sign(j) * element(opt.cost_row, static_cast<int16_t>(j)));
        if (std::fabs(v) <= run.report_zero_threshold) {
            v = 0;
        } else {
            v = static_cast<float>(reflect_sign(j)) * v;
        }
        lo(j) = static_cast<float>(L);
        up(j) = static_cast<float>(U);
        write_record(SOLUTION_COLUMN, j, v, cost);
    }

    // 4. row records
    for (int i = 1; i <= m; ++i) {
        if (row_type(i) < 3) continue;
        const float dual = dual_value(i);
        float w = 0;
        const int c2 = slack_column(i);
        if (c2 != 0) w = column_value(c2, basic_value);
        write_record(SOLUTION_ROW, i, w, dual);
        if (opt.outcome == OUTCOME_INFEASIBLE && std::fabs(run.value_table[static_cast<size_t>(i)]) > run.epsilon &&
            std::fabs(dual) <= run.epsilon) {
            ++run.infeasible_row_count;
        }
    }
    // an infeasible outcome counts at least one row: VX-PS4 sees no other figure
    if (opt.outcome == OUTCOME_INFEASIBLE && run.infeasible_row_count == 0) run.infeasible_row_count = 1;

    // 5. the end line
    start_solution_records();
    opt.solution.write_line("\x1A");
    opt.solution.close();
    write_basis_file();
}

}  // namespace vx
