#include "optimizer/ranging.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/file_set.h"
#include "common/host_settings.h"
#include "matrix/matrix.h"
#include "optimizer/optimizer.h"
#include "platform/files.h"

namespace vx {

namespace {

// A tableau entry of this magnitude or less moves nothing: no ratio is taken on it.
constexpr double RANGING_ENTRY_ZERO = 1.0E-9;

// The direction column j's value moves when its coordinate x'_j grows.
double orientation(int j) { return reflect_sign(j) * (bound_state(j) == 2 ? -1.0 : 1.0); }

bool fixed_column(int j) { return up(j) != PLUS_INFINITY && range_of(j) <= 2.0 * static_cast<double>(run.epsilon); }
bool free_column(int j) { return lo(j) == MINUS_INFINITY && up(j) == PLUS_INFINITY; }

// A column of the system as VX.RNG names it: k for a structural column, -i
// for the slack or artificial of row i.
int16_t variable_code(int k) {
    if (k >= 1 && k <= opt.n) return static_cast<int16_t>(k);
    if (k > opt.n && static_cast<size_t>(k) < opt.owner_row.size()) return static_cast<int16_t>(-opt.owner_row[static_cast<size_t>(k)]);
    return 0;
}

// The interval of a parameter's move delta, with the variable at each end.
struct Move {
    double down = -RANGE_NONE, up = RANGE_NONE;  // delta's lowest and highest value
    int16_t at_down = 0, at_up = 0;
    void lower_to(double d, int k) {
        if (d > down) down = d, at_down = variable_code(k);
    }
    void upper_to(double d, int k) {
        if (d < up) up = d, at_up = variable_code(k);
    }
};

// A parameter p moved by delta: its ends, and the objective there (z +
// slope x delta, unchanged at an infinite end when the slope is 0).
void set_ends(RangeLine& line, const Move& move, double z, double slope) {
    auto end = [&](double delta, int16_t k, RangeEnd& out) {
        const bool infinite = std::fabs(delta) >= RANGE_NONE;
        out.limit = infinite ? (delta < 0 ? -RANGE_NONE : RANGE_NONE) : line.value + delta;
        out.variable = k;
        if (!infinite) out.objective = z + slope * delta;
        else if (slope == 0) out.objective = z;
        else out.objective = (slope * delta < 0) ? -RANGE_NONE : RANGE_NONE;
    };
    end(move.down, move.at_down, line.lower);
    end(move.up, move.at_up, line.upper);
}

// The basic value of constraint row r as a coordinate, within its bounds.
struct BasicSpan {
    double value = 0;
    bool has_lower = true;
    double upper = RANGE_NONE;  // RANGE_NONE: none
};

BasicSpan basic_span(int r) {
    BasicSpan s;
    const int b = basis(r);
    s.value = element(static_cast<int16_t>(r), 0);
    if (b == 0) return s;
    s.has_lower = lo(b) != MINUS_INFINITY;
    if (up(b) != PLUS_INFINITY) s.upper = range_of(b);
    if (s.has_lower) s.value = std::max(s.value, 0.0);
    if (s.upper < RANGE_NONE) s.value = std::min(s.value, s.upper);
    return s;
}

}  // namespace

RangeFile tableau_ranges() {
    RangeFile out;
    out.rows = opt.m;
    out.columns = opt.n;
    const int N = opt.column_count;
    const double sign = opt.objective_sign;
    const std::vector<double> x = plan_values();
    const double z = plan_objective(x);

    std::vector<double> cost(static_cast<size_t>(opt.n) + 1, 0.0);
    for (const auto& [j, c] : opt.objective_entries) cost[static_cast<size_t>(j)] = c;
    // the reduced costs, the cost row walked once
    std::vector<double> d(static_cast<size_t>(N) + 1, 0.0);
    for (const auto [j, v] : matrix_row_entries(opt.cost_row))
        if (j >= 1 && j <= N) d[static_cast<size_t>(j)] = v;
    auto may_enter = [&](int k) { return k >= 1 && k <= opt.pricing_limit && basic_row(k) == 0 && !fixed_column(k); };

    // the constraint rows, their basic values and whether one stands at a bound
    std::vector<int> rows;
    std::vector<BasicSpan> span(static_cast<size_t>(opt.m) + 1);
    for (int r = 1; r <= opt.m; ++r) {
        if (row_type(r) < ROW_LE) continue;
        rows.push_back(r);
        span[static_cast<size_t>(r)] = basic_span(r);
        const BasicSpan& s = span[static_cast<size_t>(r)];
        const double at = RANGING_ENTRY_ZERO * std::max(1.0, s.upper < RANGE_NONE ? s.upper : 1.0);
        if (basis(r) != 0 && ((s.has_lower && s.value <= at) || (s.upper < RANGE_NONE && s.upper - s.value <= at)))
            out.degenerate = true;
    }

    // walk through the structural columns: the coefficients
    std::vector<std::pair<int16_t, double>> row_entries;
    for (int j = 1; j <= opt.n; ++j) {
        RangeLine line;
        line.index = static_cast<int16_t>(j);
        line.value = cost[static_cast<size_t>(j)];
        const double kappa = -sign * orientation(j);  // the change of x'_j's cost per unit of c_j
        Move move;
        const int r = basic_row(j);
        if (r == 0) {
            const double dj = std::max(d[static_cast<size_t>(j)], 0.0);
            if (free_column(j)) {
                move.lower_to(0, j);
                move.upper_to(0, j);
            } else if (!fixed_column(j)) {
                if (kappa > 0) move.lower_to(-dj, j);
                else move.upper_to(dj, j);
            }
        } else {
            row_entries.clear();
            for (const auto [k, a] : matrix_row_entries(static_cast<int16_t>(r)))
                if (k >= 1 && k <= N) row_entries.emplace_back(k, a);
            for (const auto& [k, a] : row_entries) {
                if (basic_row(k) != 0 || std::fabs(a) <= RANGING_ENTRY_ZERO) continue;
                if (free_column(k) && k <= opt.pricing_limit) {
                    move.lower_to(0, k);
                    move.upper_to(0, k);
                    continue;
                }
                if (!may_enter(k)) continue;
                const double g = kappa * a;  // d_k falls by g per unit of delta
                const double dk = std::max(d[static_cast<size_t>(k)], 0.0);
                if (g > 0) move.upper_to(dk / g, k);
                else move.lower_to(dk / g, k);
            }
        }
        set_ends(line, move, z, x[static_cast<size_t>(j)]);
        out.column_ranges.push_back(line);
    }

    // walk through the constraint rows: the right-hand sides
    std::vector<double> w(static_cast<size_t>(opt.m) + 1, 0.0);
    for (const int i : rows) {
        const int aux = aux_column(i);
        const int c = std::abs(aux);
        if (c == 0) continue;
        RangeLine line;
        line.index = static_cast<int16_t>(i);
        // the limit the row is held at: b(i), moved by a complemented slack
        double held = static_cast<double>(row_rhs(i));
        const int s = slack_column(i);
        if (s != 0 && basic_row(s) == 0 && bound_state(s) == 2)
            held -= (row_type(i) == ROW_LE ? 1.0 : -1.0) * range_of(s);
        line.value = held;
        line.dual = dual_value(i);
        const double scale = (aux > 0 ? 1.0 : -1.0) * orientation(c);
        double slope = 0;  // the objective's change per unit of b(i)
        Move move;
        for (const int r : rows) {
            const double wr = scale * element(static_cast<int16_t>(r), static_cast<int16_t>(c));
            w[static_cast<size_t>(r)] = wr;
            const int b = basis(r);
            if (b >= 1 && b <= opt.n) slope += cost[static_cast<size_t>(b)] * orientation(b) * wr;
            if (b == 0 || std::fabs(wr) <= RANGING_ENTRY_ZERO) continue;
            const BasicSpan& sp = span[static_cast<size_t>(r)];
            if (wr > 0) {
                if (sp.upper < RANGE_NONE) move.upper_to((sp.upper - sp.value) / wr, b);
                if (sp.has_lower) move.lower_to(-sp.value / wr, b);
            } else {
                if (sp.has_lower) move.upper_to(-sp.value / wr, b);
                if (sp.upper < RANGE_NONE) move.lower_to((sp.upper - sp.value) / wr, b);
            }
        }
        set_ends(line, move, z, slope);
        out.row_ranges.push_back(line);
    }
    return out;
}

void write_ranges_file() {
    const std::string name = run.home_path + std::string(FILE_RANGES);
    if (opt.outcome != OUTCOME_OPTIMAL || !read_host_settings().ranges) {
        delete_if_present(name);
        return;
    }
    const std::string text = range_file_text(tableau_ranges());
    TextWriter out;
    out.create(name);
    out.write(text);
    out.close();
}

}  // namespace vx
