// Seeded random models in five families, each solved by vx solve with the
// primal and with the dual method, each from the slack start and from the
// suite's own artificial start, and by glpsol (primal simplex, no
// presolver): the same outcome, the objective within a relative 1E-06, and
// every optimal answer certified against the model's own data by the
// checker of lp_support.h (primal and dual feasibility, complementary
// slackness, the objective as c x + constant). Skipped where glpsol
// (glpk-utils) is not installed.
//
// Most models are feasible with an optimum by construction: the limits are
// built from the activities of a point x0 within the bounds, and the costs
// from a dual point (y0, d0) whose signs fit the rows and the bounds
// (c = A'y0 + d0), so that both the model and its dual are feasible. A few
// get two contradicting rows (infeasible) or a column whose ray improves the
// objective without end (unbounded). All data are exact decimals: the
// arithmetic that builds them is done on scaled integers, and each number is
// written as the decimal it is.
//
// On a failure the model is printed as vx solve read it and as glpsol read it,
// with vx's answer, so that the case can be run again by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "tests/batch/batch_support.h"
#include "tests/batch/lp_support.h"

namespace {

using vx::test::LP_INFINITY;
using vx::test::LpColumn;
using vx::test::LpModel;
using vx::test::LpRow;

constexpr double OBJECTIVE_TOLERANCE = 1e-6;  // relative to max(1, |glpsol's objective|)
constexpr double RUN_LIMIT = 60;              // seconds for one vx solve (a hang is a failure)
constexpr const char* VX_TIME_LIMIT = "20";   // --time-limit: the run's own abort comes first
constexpr const char* BEYOND_SINGLES_TEXT = "depends on digits beyond those of the system's single-precision data";

// An exact decimal: m x 10^-e.
struct Dec {
    int64_t m = 0;
    int e = 0;
};

int64_t ten(int k) {
    int64_t p = 1;
    while (k-- > 0) p *= 10;
    return p;
}

Dec normal(Dec a) {
    while (a.e > 0 && a.m % 10 == 0) a.m /= 10, --a.e;
    if (a.m == 0) a.e = 0;
    return a;
}

Dec operator+(Dec a, Dec b) {
    while (a.e < b.e) a.m *= 10, ++a.e;
    while (b.e < a.e) b.m *= 10, ++b.e;
    return normal({a.m + b.m, a.e});
}
Dec operator-(Dec a) { return {-a.m, a.e}; }
Dec operator-(Dec a, Dec b) { return a + -b; }
Dec operator*(Dec a, Dec b) { return normal({a.m * b.m, a.e + b.e}); }
bool operator<(Dec a, Dec b) { return (a - b).m < 0; }

// a x 10^k.
Dec shifted(Dec a, int k) {
    if (k >= 0) return normal({a.m * ten(std::max(0, k - a.e)), std::max(0, a.e - k)});
    return normal({a.m, a.e - k});
}

// Rounded to `digits` significant digits, toward +infinity (dir > 0), toward
// -infinity (dir < 0) or to the nearest (dir = 0).
Dec rounded(Dec a, int digits, int dir) {
    int have = 0;
    for (int64_t v = a.m < 0 ? -a.m : a.m; v > 0; v /= 10) ++have;
    if (have <= digits) return a;
    const int64_t p = ten(have - digits);
    int64_t q = a.m / p;
    const int64_t r = a.m % p;
    if (r != 0) {
        if (dir > 0 && r > 0) ++q;
        if (dir < 0 && r < 0) --q;
        if (dir == 0 && 2 * (r < 0 ? -r : r) >= p) q += r < 0 ? -1 : 1;
    }
    // q x 10^(have - digits - e)
    const int shift = have - digits - a.e;
    return shift >= 0 ? normal({q * ten(shift), 0}) : normal({q, -shift});
}

double value(Dec a) {
    std::ostringstream s;
    s << a.m << "e" << -a.e;
    return std::stod(s.str());
}

// What a family draws.
struct Family {
    const char* name = "";
    unsigned seed = 0;
    int models = 0;
    int rows_lo = 0, rows_hi = 0, cols_lo = 0, cols_hi = 0;
    double equal_share = 0;         // rows of kind E
    double range_share = 0;         // rows with a RANGES entry (any kind)
    bool every_bound_kind = false;  // LO, UP, FX, FR, MI, MI with UP, negative UP alone, negative lower bounds
    bool scaled_rows = false;       // each row multiplied by 1E-03 .. 1E+03
    bool degenerate = false;        // most of x0 at a bound, many zero right-hand sides, many zero duals
    bool transport = false;         // supplies, demands and costs instead
    double infeasible_share = 0, unbounded_share = 0;
};

const Family FAMILIES[] = {
    {.name = "decimal", .seed = 101, .models = 80, .rows_lo = 2, .rows_hi = 12, .cols_lo = 2, .cols_hi = 14,
     .equal_share = 0.25, .infeasible_share = 0.1, .unbounded_share = 0.1},
    {.name = "scaled", .seed = 202, .models = 80, .rows_lo = 2, .rows_hi = 12, .cols_lo = 2, .cols_hi = 14,
     .equal_share = 0.25, .range_share = 0.1, .scaled_rows = true, .infeasible_share = 0.1, .unbounded_share = 0.1},
    {.name = "equality_bounds_ranges", .seed = 333, .models = 80, .rows_lo = 3, .rows_hi = 12, .cols_lo = 3,
     .cols_hi = 14, .equal_share = 0.6, .range_share = 0.35, .every_bound_kind = true, .infeasible_share = 0.1,
     .unbounded_share = 0.1},
    {.name = "degenerate", .seed = 404, .models = 80, .rows_lo = 3, .rows_hi = 12, .cols_lo = 3, .cols_hi = 14,
     .equal_share = 0.2, .degenerate = true, .infeasible_share = 0.1, .unbounded_share = 0.1},
    {.name = "transport", .seed = 505, .models = 60, .transport = true, .infeasible_share = 0.15},
};

// The draws of a family: integers, chances and exact decimals.
class Draw {
public:
    explicit Draw(std::mt19937& rng) : rng_(rng) {}

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    double unit() { return std::uniform_real_distribution<double>(0, 1)(rng_); }
    bool chance(double p) { return unit() < p; }
    // A positive decimal of `digits` significant digits and `e` places.
    Dec decimal(int digits, int e) { return {pick(static_cast<int>(ten(digits - 1)), static_cast<int>(ten(digits)) - 1), e}; }
    // A decimal of `places` places in [lo, hi].
    Dec between(double lo, double hi, int places) {
        const int64_t p = ten(places);
        return normal({pick(static_cast<int>(std::ceil(lo * p)), static_cast<int>(std::floor(hi * p))), places});
    }
    Dec coefficient() {
        const Dec a = decimal(pick(3, 4), pick(1, 3));
        return chance(0.5) ? -a : a;
    }

private:
    std::mt19937& rng_;
};

enum class Kind { optimal, infeasible, unbounded };

struct Generated {
    LpModel model;
    Kind intended = Kind::optimal;
    std::vector<double> x0;  // a point of the model (general families), empty when there is none
};

// Column bounds (decimals; `has_lo`/`has_up` say which exist).
struct Bounds {
    bool has_lo = true, has_up = false;
    Dec lo, up;
    bool free_as_mi = false, upper_alone = false;
};

Bounds draw_bounds(Draw& d, const Family& f) {
    Bounds b;
    const int kind = f.every_bound_kind ? d.pick(0, 8) : (f.degenerate ? d.pick(0, 1) : d.pick(0, 2));
    switch (kind) {
        case 0: break;                                                 // 0 .. +inf
        case 1: b.has_up = true, b.up = d.between(1, 60, 2); break;   // UP
        case 2: b.lo = d.between(0.5, 5, 2), b.has_up = true, b.up = b.lo + d.between(1, 40, 2); break;
        case 3: b.lo = -d.between(0.5, 30, 2); break;                 // negative LO
        case 4: b.lo = b.up = d.between(-9, 9, 2), b.has_up = true; break;  // FX
        case 5: b.has_lo = false; break;                               // FR
        case 6: b.has_lo = false, b.free_as_mi = true; break;          // MI alone
        case 7: b.has_lo = false, b.has_up = true, b.up = d.between(-10, 10, 2); break;  // MI with UP
        default: b.has_lo = false, b.has_up = true, b.up = -d.between(0.5, 10, 2), b.upper_alone = true; break;
    }
    return b;
}

// x0 within the bounds (at a bound for most columns of a degenerate model).
Dec draw_point(Draw& d, const Family& f, const Bounds& b) {
    if (b.has_lo && b.has_up && !(b.lo < b.up)) return b.lo;  // fixed
    if (f.degenerate && d.chance(0.75)) return b.has_lo ? b.lo : b.up;
    if (b.has_lo && b.has_up) return b.lo + (b.up - b.lo) * Dec{d.pick(0, 10), 1};
    if (b.has_lo) return b.lo + d.between(0, 20, 1);
    if (b.has_up) return b.up - d.between(0, 20, 1);
    return d.between(-10, 10, 1);
}

// The decimal model of a general family, before it becomes an LpModel.
struct DecModel {
    std::vector<char> kind;
    std::vector<bool> ranged;
    std::vector<Dec> rhs, range;
    std::vector<std::vector<Dec>> a;  // a[i][j], 0 where there is no entry
    std::vector<Bounds> bounds;
    std::vector<Dec> cost;
};

Dec sum_row(const std::vector<Dec>& a, const std::vector<Dec>& x) {
    Dec s;
    for (size_t j = 0; j < a.size(); ++j) s = s + a[j] * x[j];
    return s;
}

// Limits for a row whose activity at x0 is `act`: the row holds x0, with a
// slack `s` on its near side and `s2` on the far side of a range; limits
// other than an equation's are rounded outward to four significant digits.
void set_limits(Draw& d, DecModel& dm, size_t i, Dec act, Dec s, Dec s2) {
    Dec& rhs = dm.rhs[i];
    Dec& range = dm.range[i];
    const Dec lower = rounded(act - s, 4, -1), upper = rounded(act + s, 4, 1);
    const Dec far_lower = rounded(act - s - s2, 4, -1), far_upper = rounded(act + s + s2, 4, 1);
    switch (dm.kind[i]) {
        case 'L':
            rhs = upper;
            range = upper - far_lower;
            break;
        case 'G':
            rhs = lower;
            range = far_upper - lower;
            break;
        default:
            if (!dm.ranged[i]) {
                rhs = act;
            } else if (d.chance(0.5)) {
                rhs = lower, range = far_upper - lower;  // [rhs, rhs + R]
            } else {
                rhs = upper, range = -(upper - far_lower);  // [rhs - |R|, rhs]
                return;
            }
    }
    if (dm.kind[i] != 'E' && d.chance(0.5)) range = -range;  // the sign of R is immaterial on L and G rows
}

LpModel lp_model(const DecModel& dm, bool maximize, bool by_option, const std::string& name) {
    LpModel m;
    m.name = name;
    m.maximize = maximize;
    m.sense_by_option = by_option;
    for (size_t i = 0; i < dm.kind.size(); ++i) {
        LpRow r;
        r.name = "r" + std::to_string(i);
        r.kind = dm.kind[i];
        r.rhs = value(dm.rhs[i]);
        r.ranged = dm.ranged[i];
        r.range = value(dm.range[i]);
        m.rows.push_back(r);
        for (size_t j = 0; j < dm.a[i].size(); ++j)
            if (dm.a[i][j].m != 0) m.entries.push_back({static_cast<int>(i), static_cast<int>(j), value(dm.a[i][j])});
    }
    for (size_t j = 0; j < dm.bounds.size(); ++j) {
        const Bounds& b = dm.bounds[j];
        LpColumn c;
        c.name = "x" + std::to_string(j);
        c.cost = value(dm.cost[j]);
        c.lower = b.has_lo ? value(b.lo) : -LP_INFINITY;
        c.upper = b.has_up ? value(b.up) : LP_INFINITY;
        c.free_as_mi = b.free_as_mi;
        c.upper_alone = b.upper_alone;
        m.columns.push_back(c);
    }
    return m;
}

Generated general_model(Draw& d, const Family& f, int index) {
    Generated g;
    const double outcome = d.unit();
    g.intended = outcome < f.infeasible_share                       ? Kind::infeasible
                 : outcome < f.infeasible_share + f.unbounded_share ? Kind::unbounded
                                                                    : Kind::optimal;
    const size_t m = static_cast<size_t>(d.pick(f.rows_lo, f.rows_hi)), n = static_cast<size_t>(d.pick(f.cols_lo, f.cols_hi));
    const bool maximize = d.chance(0.4);
    const bool by_option = maximize && d.chance(0.3);
    DecModel dm;
    dm.kind.resize(m);
    dm.ranged.resize(m);
    dm.rhs.resize(m);
    dm.range.resize(m);
    dm.a.assign(m, std::vector<Dec>(n));
    for (size_t i = 0; i < m; ++i) {
        dm.kind[i] = d.chance(f.equal_share) ? 'E' : d.chance(0.5) ? 'L' : 'G';
        dm.ranged[i] = d.chance(f.range_share);
    }
    std::vector<Dec> x0(n);
    for (size_t j = 0; j < n; ++j) {
        dm.bounds.push_back(draw_bounds(d, f));
        x0[j] = draw_point(d, f, dm.bounds[j]);
    }

    // The unbounded column: no upper bound, entries only where growing it
    // keeps the row within its limits (negative on L, positive on G rows).
    const size_t ray = static_cast<size_t>(d.pick(0, static_cast<int>(n) - 1));
    if (g.intended == Kind::unbounded) {
        Bounds& b = dm.bounds[ray];
        b = Bounds();
        b.lo = x0[ray].m > 0 ? Dec() : rounded(x0[ray], 2, -1);
    }

    // The coefficients: about half of the matrix, every row and column at
    // least once; in a degenerate model many rows see only columns at 0.
    auto coefficient = [&]() {
        if (!f.degenerate) return d.coefficient();
        const Dec a = d.chance(0.7) ? Dec{d.pick(1, 12), 0} : Dec{d.pick(1, 99), 1};
        return d.chance(0.5) ? -a : a;
    };
    for (size_t i = 0; i < m; ++i) {
        const bool at_zero_only = f.degenerate && d.chance(0.4);
        for (size_t j = 0; j < n; ++j) {
            if (at_zero_only && x0[j].m != 0) continue;
            if (d.chance(0.5)) dm.a[i][j] = coefficient();
        }
    }
    for (size_t i = 0; i < m; ++i) {
        bool any = false;
        for (const Dec& v : dm.a[i]) any = any || v.m != 0;
        if (!any) dm.a[i][static_cast<size_t>(d.pick(0, static_cast<int>(n) - 1))] = coefficient();
    }
    for (size_t j = 0; j < n; ++j) {
        bool any = false;
        for (size_t i = 0; i < m; ++i) any = any || dm.a[i][j].m != 0;
        if (!any) dm.a[static_cast<size_t>(d.pick(0, static_cast<int>(m) - 1))][j] = coefficient();
    }
    if (g.intended == Kind::unbounded) {
        for (size_t i = 0; i < m; ++i) {
            Dec& v = dm.a[i][ray];
            if (v.m == 0) continue;
            if (dm.kind[i] == 'E' || dm.ranged[i]) v = Dec();
            else if ((dm.kind[i] == 'L') == (v.m > 0)) v = -v;
        }
    }

    // The limits from x0.
    for (size_t i = 0; i < m; ++i) {
        const bool tight = d.chance(f.degenerate ? 0.7 : 0.25);
        const Dec s = tight ? Dec() : d.between(0.5, 20, 1);
        const Dec s2 = d.between(0.5, 20, 1);
        set_limits(d, dm, i, sum_row(dm.a[i], x0), s, s2);
    }

    // The costs from a dual point whose signs fit: for a minimum, y0 <= 0 on
    // an L row, >= 0 on a G row, either on an equation or a ranged row; d0 = 0
    // on a free column, >= 0 with a lower bound only, <= 0 with an upper bound
    // only. Costs are rounded toward the side that keeps d0's sign.
    std::vector<Dec> y0(m);
    for (size_t i = 0; i < m; ++i) {
        if (d.chance(f.degenerate ? 0.5 : 0.3)) continue;
        const Dec y = d.between(0.1, 5, 1);
        const bool two_sided = dm.kind[i] == 'E' || dm.ranged[i];
        y0[i] = two_sided ? (d.chance(0.5) ? y : -y) : dm.kind[i] == 'L' ? -y : y;
    }
    for (size_t j = 0; j < n; ++j) {
        const Bounds& b = dm.bounds[j];
        Dec price;
        for (size_t i = 0; i < m; ++i) price = price + dm.a[i][j] * y0[i];
        Dec d0;
        int dir = 0;
        if (!b.has_lo && !b.has_up) {
            dir = 2;  // exact
        } else if (!d.chance(f.degenerate ? 0.6 : 0.4)) {
            d0 = d.between(0.01, 10, 2);
            if (b.has_lo && b.has_up) d0 = d.chance(0.5) ? d0 : -d0;
            else if (!b.has_lo) d0 = -d0;
        }
        if (b.has_lo && !b.has_up) dir = 1;
        if (!b.has_lo && b.has_up) dir = -1;
        const Dec c = price + d0;
        dm.cost.push_back(dir == 2 ? c : rounded(c, 4, dir));
    }
    if (g.intended == Kind::unbounded) {
        const Dec c = dm.cost[ray];
        dm.cost[ray] = -(Dec{c.m < 0 ? -c.m : c.m, c.e} + Dec{d.pick(1, 9), 0});
    }
    if (maximize)
        for (Dec& c : dm.cost) c = -c;

    // Two rows that contradict each other: a x >= v + gap and k a x <= k v.
    if (g.intended == Kind::infeasible) {
        std::vector<Dec> a(n);
        for (size_t j = 0; j < n; ++j)
            if (d.chance(0.6) || j == ray) a[j] = d.coefficient();
        const Dec v = rounded(sum_row(a, x0), 3, 0);
        const Dec k = f.scaled_rows ? Dec{d.pick(1, 9), d.pick(0, 3)} : Dec{1, 0};
        dm.kind.push_back('G');
        dm.ranged.push_back(false);
        dm.rhs.push_back(v + d.between(1, 10, 1));
        dm.range.push_back(Dec());
        dm.a.push_back(a);
        for (Dec& x : a) x = x * k;
        dm.kind.push_back('L');
        dm.ranged.push_back(false);
        dm.rhs.push_back(v * k);
        dm.range.push_back(Dec());
        dm.a.push_back(a);
    }

    // Bad scaling: each row times 10^s, s in -3..3.
    if (f.scaled_rows) {
        for (size_t i = 0; i < dm.kind.size(); ++i) {
            const int s = d.pick(-3, 3);
            for (Dec& v : dm.a[i]) v = shifted(v, s);
            dm.rhs[i] = shifted(dm.rhs[i], s);
            dm.range[i] = shifted(dm.range[i], s);
        }
    }
    g.model = lp_model(dm, maximize, by_option, std::string(f.name).substr(0, 8) + std::to_string(index));
    if (g.intended != Kind::infeasible)
        for (const Dec& x : x0) g.x0.push_back(value(x));
    return g;
}

// Supplies, demands and costs: balanced (every supply shipped; equations on
// either side or both) or not (supplies as upper limits), a few with more
// demand than supply (infeasible), some with capacities on routes, some as
// a maximum of the negated costs.
Generated transport_model(Draw& d, const Family& f, int index) {
    Generated g;
    const int sources = d.pick(2, 6), sinks = d.pick(2, 7);
    const bool balanced = d.chance(0.4);
    g.intended = !balanced && d.chance(f.infeasible_share * 2) ? Kind::infeasible : Kind::optimal;
    LpModel& m = g.model;
    m.name = "transp" + std::to_string(index);
    m.maximize = d.chance(0.3);
    m.sense_by_option = m.maximize && d.chance(0.5);
    std::vector<Dec> supply, demand;
    Dec total;
    for (int i = 0; i < sources; ++i) {
        supply.push_back(d.between(10, 99.9, 1));
        total = total + supply.back();
    }
    const double share = value(total) / sinks;
    Dec demanded;
    for (int j = 0; j < sinks; ++j) {
        if (balanced && j == sinks - 1) demand.push_back(total - demanded);
        else if (balanced) demand.push_back(d.between(1, share, 1));
        else if (g.intended == Kind::infeasible) demand.push_back(d.between(1.2 * share, 1.5 * share, 1));
        else demand.push_back(d.between(1, 0.9 * share, 1));
        demanded = demanded + demand.back();
    }
    for (int i = 0; i < sources; ++i) {
        const char kind = balanced && d.chance(0.5) ? 'E' : 'L';
        m.rows.push_back({"supply" + std::to_string(i + 1), kind, value(supply[static_cast<size_t>(i)])});
    }
    for (int j = 0; j < sinks; ++j) {
        const char kind = d.chance(balanced ? 0.5 : 0.3) ? 'E' : 'G';
        m.rows.push_back({"demand" + std::to_string(j + 1), kind, value(demand[static_cast<size_t>(j)])});
    }
    const bool capacities = d.chance(0.3);
    for (int i = 0; i < sources; ++i)
        for (int j = 0; j < sinks; ++j) {
            LpColumn c;
            c.name = "ship_" + std::to_string(i + 1) + "_" + std::to_string(j + 1);
            const double cost = value(d.decimal(d.pick(3, 4), d.pick(1, 2)));
            c.cost = m.maximize ? -cost : cost;
            if (capacities && d.chance(0.3)) c.upper = value(d.between(5, 40, 1));
            const int column = static_cast<int>(m.columns.size());
            m.columns.push_back(c);
            m.entries.push_back({i, column, 1});
            m.entries.push_back({sources + j, column, 1});
        }
    return g;
}

// Where the point x0 the model was built from breaks the model: the
// construction's own check (a fault here is the draw's, not vx's).
std::string point_faults(const LpModel& m, const std::vector<double>& x) {
    std::ostringstream s;
    for (size_t j = 0; j < x.size(); ++j)
        if (x[j] < m.columns[j].lower || x[j] > m.columns[j].upper) s << " column " << m.columns[j].name << " " << x[j];
    std::vector<double> act(m.rows.size(), 0);
    for (const vx::test::LpEntry& e : m.entries) act[static_cast<size_t>(e.row)] += e.value * x[static_cast<size_t>(e.column)];
    for (size_t i = 0; i < m.rows.size(); ++i) {
        const double t = 1e-9 * std::max(1.0, std::fabs(act[i]));
        if (act[i] < m.rows[i].lower() - t || act[i] > m.rows[i].upper() + t)
            s << " row " << m.rows[i].name << " " << act[i] << " outside [" << m.rows[i].lower() << ", " << m.rows[i].upper() << "]";
    }
    return s.str();
}

const char* expected_exit(const std::string& status) {
    return status == "optimal" ? "0" : status == "infeasible" ? "10" : "20";
}

// What is wrong with vx solve's answer, glpsol's being right.
std::vector<std::string> answer_faults(const LpModel& m, const vx::test::GlpkAnswer& glpk,
                                       const vx::test::SolveRun& r) {
    std::vector<std::string> faults;
    if (r.child.timed_out) return {"no answer within " + std::to_string(static_cast<int>(RUN_LIMIT)) + " s"};
    if (!r.json.is_object()) return {"no JSON object on standard output"};
    const std::string status = r.json.value("status", std::string());
    if (status != glpk.status) faults.push_back("status " + status + ", glpsol: " + glpk.status);
    if (std::to_string(r.child.exit_status) != expected_exit(glpk.status))
        faults.push_back("exit status " + std::to_string(r.child.exit_status) + ", expected " + expected_exit(glpk.status));
    if (glpk.status == "infeasible" && status == "infeasible")
        for (const std::string& f : vx::test::check_infeasible(m, r.json)) faults.push_back(f);
    if (glpk.status != "optimal" || status != "optimal") return faults;
    if (!r.json["objective"].is_number()) {
        faults.push_back("no objective");
        return faults;
    }
    const double objective = r.json["objective"].get<double>();
    if (std::fabs(objective - glpk.objective) > OBJECTIVE_TOLERANCE * std::max(1.0, std::fabs(glpk.objective))) {
        std::ostringstream s;
        s.precision(12);
        s << "objective " << objective << ", glpsol " << glpk.objective;
        faults.push_back(s.str());
    }
    for (const std::string& f : vx::test::certify_optimum(m, r.json)) faults.push_back(f);
    return faults;
}

// glpsol's outcome for the model as the system holds it: vx solve keeps its
// installation (--home), vx export writes the plan the generator made of it
// (every number a single, the translations of the import done), and glpsol
// solves that ("" when there is none to export).
std::string system_model_status(const vx::test::TempDir& dir, const LpModel& m, const std::string& file) {
    const std::string home = (dir / "home").string();
    std::vector<std::string> args = vx::test::solve_args(m, file, false);
    args.insert(args.end(), {"--home", home, "--time-limit", VX_TIME_LIMIT});
    (void)vx::test::run_solve(args, dir.path(), RUN_LIMIT);
    vx::test::Child c;
    c.program = vx::test::bin_path("vx");
    c.args = {"export", "--home", home, (dir / "system.mps").string()};
    if (vx::test::run_child(c).exit_status != 0) return "";
    // glpsol takes the sense by option and reads no OBJSENSE section
    std::istringstream in(vx::test::read_file(dir / "system.mps"));
    std::string text, line;
    bool skip_sense = false;
    while (std::getline(in, line)) {
        if (line.rfind("OBJSENSE", 0) == 0) {
            skip_sense = true;
            continue;
        }
        if (skip_sense && !line.empty() && line[0] == ' ') continue;
        skip_sense = false;
        text += line + "\n";
    }
    return vx::test::run_glpsol_on(dir, text, m.maximize).status;
}

// True when glpsol's own duals price the rows' size at more than a hundred
// times the objective's size (vx solve says "beyond singles" from a
// thousand, judged at its own basis: a margin of ten for another basis of
// the same optimum): the optimum then moves by more than the objective's
// tolerance when the rows' numbers are rounded to singles.
bool ill_conditioned(const LpModel& m, const vx::test::GlpkAnswer& g) {
    if (g.status != "optimal" || g.row_dual.size() != m.rows.size() || g.column_value.size() != m.columns.size())
        return false;
    std::vector<double> size(m.rows.size(), 0.0);
    for (size_t i = 0; i < m.rows.size(); ++i) {
        const double lo = m.rows[i].lower(), hi = m.rows[i].upper();
        size[i] = std::max(std::isfinite(lo) ? std::fabs(lo) : 0.0, std::isfinite(hi) ? std::fabs(hi) : 0.0);
    }
    for (const vx::test::LpEntry& e : m.entries)
        size[static_cast<size_t>(e.row)] += std::fabs(e.value * g.column_value[static_cast<size_t>(e.column)]);
    double priced = 0, objective_terms = 0;
    for (size_t i = 0; i < m.rows.size(); ++i) priced += std::fabs(g.row_dual[i]) * size[i];
    for (size_t j = 0; j < m.columns.size(); ++j) objective_terms += std::fabs(m.columns[j].cost * g.column_value[j]);
    return priced > 1e2 * std::max({1.0, std::fabs(g.objective), objective_terms});
}

// The four ways vx solve runs every model.
struct Way {
    bool dual;
    const char* start;
    const char* name;
};
constexpr Way WAYS[] = {
    {false, "slack", "primal"},
    {true, "slack", "dual"},
    {false, "artificial", "primal, artificial start"},
    {true, "artificial", "dual, artificial start"},
};
constexpr size_t WAY_COUNT = std::size(WAYS);

class Differential : public ::testing::TestWithParam<int> {};

TEST_P(Differential, SameOutcomeAsGlpsolAndEveryOptimumCertified) {
    if (!vx::test::glpsol_available()) GTEST_SKIP() << "glpsol (glpk-utils) is not installed";
    const Family& f = FAMILIES[GetParam()];
    std::mt19937 rng(f.seed);
    Draw d(rng);
    int optimal = 0, infeasible = 0, unbounded = 0, beyond[WAY_COUNT] = {}, wrong[WAY_COUNT] = {};
    std::string wrong_models;
    for (int k = 0; k < f.models; ++k) {
        const Generated g = f.transport ? transport_model(d, f, k) : general_model(d, f, k);
        if (!g.x0.empty()) {
            const std::string broken = point_faults(g.model, g.x0);
            EXPECT_TRUE(broken.empty()) << f.name << " model " << k << ": the point it was built from breaks it:"
                                        << broken << "\n" << vx::test::mps_for_vx(g.model);
        }
        vx::test::TempDir dir("diff");
        const vx::test::GlpkAnswer glpk = vx::test::run_glpsol(dir, g.model);
        const std::string ours = vx::test::mps_for_vx(g.model);
        if (glpk.status != "optimal" && glpk.status != "infeasible" && glpk.status != "unbounded") {
            ADD_FAILURE() << f.name << " model " << k << ": glpsol gave no outcome (" << glpk.status << ")\n"
                          << glpk.log << mps_for_glpk(g.model);
            continue;
        }
        optimal += glpk.status == "optimal";
        infeasible += glpk.status == "infeasible";
        unbounded += glpk.status == "unbounded";

        const std::string file = vx::test::write_model(dir, "m.mps", ours);
        bool model_wrong = false;
        for (size_t way = 0; way < WAY_COUNT; ++way) {
            const bool dual = WAYS[way].dual;
            std::vector<std::string> args = vx::test::solve_args(g.model, file, dual);
            args.insert(args.end(), {"--time-limit", VX_TIME_LIMIT, "--start", WAYS[way].start});
            const vx::test::SolveRun r = vx::test::run_solve(args, dir.path(), RUN_LIMIT);
            const std::vector<std::string> faults = answer_faults(g.model, glpk, r);
            if (faults.empty()) continue;
            // A model whose outcome changes when its numbers are rounded to
            // singles (glpsol's outcome for the model as the system holds
            // it differs from its outcome for the model's decimals) is beyond
            // the precision the system reads models in: vx solve's outcome
            // is then that of the system's model, and an optimum is still
            // certified against the decimals.
            // Or vx solve says so itself (exit 30: the answer depends on
            // digits beyond those of singles), where the system's model
            // differs so or glpsol's own duals magnify the rows' rounding a
            // thousandfold over the objective.
            const std::string system_status = system_model_status(dir, g.model, file);
            const std::string status = r.json.value("status", std::string());
            const bool said_beyond = status == "aborted" &&
                                     r.json.value("message", std::string()).find(BEYOND_SINGLES_TEXT) != std::string::npos;
            const bool system_differs = !system_status.empty() && system_status != glpk.status;
            if ((system_differs && (status == system_status || said_beyond)) ||
                (said_beyond && ill_conditioned(g.model, glpk))) {
                ++beyond[way];
                const std::vector<std::string> left =
                    status == "optimal" ? vx::test::certify_optimum(g.model, r.json) : std::vector<std::string>{};
                if (left.empty()) continue;
            }
            ++wrong[way];
            model_wrong = true;
            std::string command = "vx solve";
            for (const std::string& a : args) command += " " + a;
            ADD_FAILURE() << f.name << " model " << k << " (" << WAYS[way].name << "): glpsol says "
                          << glpk.status << " " << glpk.objective << "\n"
                          << vx::test::fault_lines(faults) << "--- " << command << " (as vx solve reads it):\n"
                          << ours << "--- as glpsol reads it (glpsol --freemps FILE --nopresol"
                          << (g.model.maximize ? " --max" : "") << "):\n"
                          << vx::test::mps_for_glpk(g.model) << "--- vx solve printed:\n"
                          << r.child.out << r.child.err;
        }
        if (model_wrong) wrong_models += " " + std::to_string(k);
    }
    std::cout << "[ summary  ] " << f.name << ": " << f.models << " models, glpsol " << optimal << " optimal, "
              << infeasible << " infeasible, " << unbounded << " unbounded";
    for (size_t way = 0; way < WAY_COUNT; ++way)
        std::cout << "; " << WAYS[way].name << ": beyond singles " << beyond[way] << ", wrong " << wrong[way];
    std::cout << (wrong_models.empty() ? "" : "; models" + wrong_models) << "\n";
    // The draw holds what it is meant to: mostly optima, and the other
    // outcomes; few models beyond what singles can tell apart (for each
    // start, over both methods).
    EXPECT_GE(optimal, f.models * 6 / 10);
    EXPECT_LE(beyond[0] + beyond[1], f.models / 10);
    EXPECT_LE(beyond[2] + beyond[3], f.models / 10);
    EXPECT_GE(infeasible, 1);
    if (f.unbounded_share > 0) {
        EXPECT_GE(unbounded, 1);
    }
}

std::string family_name(const ::testing::TestParamInfo<int>& info) { return FAMILIES[info.param].name; }

INSTANTIATE_TEST_SUITE_P(Families, Differential, ::testing::Range(0, static_cast<int>(std::size(FAMILIES))),
                         family_name);

}  // namespace
