// Correct optima: models whose optimum is known independently (worked by
// hand), each solved by the primal and by the dual method, through the
// store's row operations and element by element; the objective and every
// variable within single precision of the known solution.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "optimizer/optimizer.h"
#include "tests/optimizer/optimizer_fixture.h"

namespace vx::test {
namespace {

constexpr float NONE = PLUS_INFINITY;

bool near_single(double got, double want) { return std::fabs(got - want) <= 2e-6 * std::max(1.0, std::fabs(want)); }

struct KnownOptimum {
    const char* meaning;
    std::function<LpModel()> model;
    double objective;
    std::vector<double> values;  // columns 1..n
    // Worked out by hand (empty: not checked): the duals of the constraint
    // rows (the objective's change per unit of right-hand side), the reduced
    // costs (the loss per unit moved off the bound, 0 for a basic column) and
    // the slack values (unused capacity, or the surplus of a GE row).
    std::vector<double> duals = {};
    std::vector<double> reduced_costs = {};
    std::vector<double> slacks = {};
};

std::vector<KnownOptimum> known_optima() {
    return {
        {"max 3x+2y, x+y<=4, x+3y<=6: x=4 (LE rows with positive right-hand sides)",
         [] {
             LpModel m;
             const int p = m.add_row("PROFIT", 1);
             const int a = m.add_row("CAP1", 3, 4);
             const int b = m.add_row("CAP2", 3, 6);
             m.add_column("X");
             m.add_column("Y");
             m.set_row(p, {3, 2});
             m.set_row(a, {1, 1});
             m.set_row(b, {1, 3});
             return m;
         },
         12, {4, 0}, {3, 0}, {0, 1}, {0, 2}},
        {"min 2x+3y, x+y>=4, x+2y>=6: x=2, y=2",
         [] {
             LpModel m;
             const int c = m.add_row("COST", 2);
             const int a = m.add_row("NEED1", 5, 4);
             const int b = m.add_row("NEED2", 5, 6);
             m.add_column("X");
             m.add_column("Y");
             m.set_row(c, {2, 3});
             m.set_row(a, {1, 1});
             m.set_row(b, {1, 2});
             return m;
         },
         10, {2, 2}, {1, 1}, {0, 0}, {0, 0}},
        {"max 2x+y with x<=3, y<=5 bounds and x+y<=6: x at its upper bound",
         [] {
             LpModel m;
             const int p = m.add_row("PROFIT", 1);
             const int a = m.add_row("CAP", 3, 6);
             m.add_column("X", 0, 3);
             m.add_column("Y", 0, 5);
             m.set_row(p, {2, 1});
             m.set_row(a, {1, 1});
             return m;
         },
         9, {3, 3}, {1}, {1, 0}, {0}},
        {"min x+y+z, x+y=5, y+z=7, bounds 10: equations",
         [] {
             LpModel m;
             const int c = m.add_row("COST", 2);
             const int a = m.add_row("E1", 4, 5);
             const int b = m.add_row("E2", 4, 7);
             m.add_column("X", 0, 10);
             m.add_column("Y", 0, 10);
             m.add_column("Z", 0, 10);
             m.set_row(c, {1, 1, 1});
             m.set_row(a, {1, 1, 0});
             m.set_row(b, {0, 1, 1});
             return m;
         },
         7, {0, 5, 2}, {0, 1}, {1, 0, 0}, {0, 0}},
        {"max x+2y, 2<=x+y<=4 range row, y<=3",
         [] {
             LpModel m;
             const int p = m.add_row("PROFIT", 1);
             const int a = m.add_row("BAND", 6, 2, 4);
             m.add_column("X");
             m.add_column("Y", 0, 3);
             m.set_row(p, {1, 2});
             m.set_row(a, {1, 1});
             return m;
         },
         7, {1, 3}},
        {"min 3x+4y, x+y>=10, 2<=x<=6, y>=1: lower bounds shift the rows",
         [] {
             LpModel m;
             const int c = m.add_row("COST", 2);
             const int a = m.add_row("NEED", 5, 10);
             m.add_column("X", 2, 6);
             m.add_column("Y", 1, NONE);
             m.set_row(c, {3, 4});
             m.set_row(a, {1, 1});
             return m;
         },
         34, {6, 4}, {4}, {1, 0}, {0}},
        {"max x+y, x fixed at 7, x+y<=10, y<=8: a fixed variable",
         [] {
             LpModel m;
             const int p = m.add_row("PROFIT", 1);
             const int a = m.add_row("CAP", 3, 10);
             m.add_column("X", 7, 7);
             m.add_column("Y", 0, 8);
             m.set_row(p, {1, 1});
             m.set_row(a, {1, 1});
             return m;
         },
         10, {7, 3}},
        {"min 2x+y, x-y>=-2, x+y>=4: a GE row with a negative right-hand side",
         [] {
             LpModel m;
             const int c = m.add_row("COST", 2);
             const int a = m.add_row("GAP", 5, -2);
             const int b = m.add_row("NEED", 5, 4);
             m.add_column("X", 0, 20);
             m.add_column("Y", 0, 20);
             m.set_row(c, {2, 1});
             m.set_row(a, {1, -1});
             m.set_row(b, {1, 1});
             return m;
         },
         5, {1, 3}, {0.5, 1.5}, {0, 0}, {0, 0}},
        {"max x+y, x+2y<=4, 3x+y<=6: a vertex of two rows",
         [] {
             LpModel m;
             const int p = m.add_row("PROFIT", 1);
             const int a = m.add_row("R1", 3, 4);
             const int b = m.add_row("R2", 3, 6);
             m.add_column("X");
             m.add_column("Y");
             m.set_row(p, {1, 1});
             m.set_row(a, {1, 2});
             m.set_row(b, {3, 1});
             return m;
         },
         2.8, {1.6, 1.2}, {0.4, 0.2}, {0, 0}, {0, 0}},
        {"max x, x-w<=2, w<=3 as a row, w free with no cost",
         [] {
             LpModel m;
             const int p = m.add_row("PROFIT", 1);
             const int a = m.add_row("LINK", 3, 2);
             const int b = m.add_row("WCAP", 3, 3);
             m.add_column("X", 0, 100);
             m.add_column("W", MINUS_INFINITY, NONE);
             m.set_row(p, {1, 0});
             m.set_row(a, {1, -1});
             m.set_row(b, {0, 1});
             return m;
         },
         5, {5, 3}, {1, 1}, {0, 0}, {0, 0}},
        {"max 5x+4y+3z, 2x+3y+z<=5, 4x+y+2z<=11, 3x+4y+2z<=8: x=2, z=1",
         [] {
             LpModel m;
             const int p = m.add_row("PROFIT", 1);
             const int a = m.add_row("R1", 3, 5);
             const int b = m.add_row("R2", 3, 11);
             const int c = m.add_row("R3", 3, 8);
             m.add_column("X");
             m.add_column("Y");
             m.add_column("Z");
             m.set_row(p, {5, 4, 3});
             m.set_row(a, {2, 3, 1});
             m.set_row(b, {4, 1, 2});
             m.set_row(c, {3, 4, 2});
             return m;
         },
         13, {2, 0, 1}, {1, 0, 1}, {0, 3, 0}, {0, 1, 0}},
        {"min -x-y as a row to minimize, x+y=3 as a labelled equation, x<=1",
         [] {
             LpModel m;
             const int c = m.add_row("COST", 2);
             const int a = m.add_row("SUM", 7, 3);
             m.add_column("X", 0, 1);
             m.add_column("Y", 0, 2.5f);
             m.set_row(c, {-1, -2});
             m.set_row(a, {1, 1});
             return m;
         },
         -5.5, {0.5, 2.5}, {-1}, {0, 1}, {0}},
    };
}

class KnownOptima : public OptimizerFixture {};

TEST_F(KnownOptima, BothMethodsBothRowOperationFormsReachTheKnownOptimum) {
    for (const KnownOptimum& k : known_optima()) {
        for (const bool dual : {false, true}) {
            for (const int16_t fast : {int16_t{1}, int16_t{0}}) {
                RunOptions options;
                options.fast_row_ops = fast;
                const OptimizerResult r = dual ? solve_dual(k.model(), options) : solve_primal(k.model(), options);
                const std::string where = std::string(k.meaning) + (dual ? " [dual" : " [primal") +
                                          (fast ? ", row operations]" : ", element by element]");
                ASSERT_FALSE(r.aborted) << where << ": " << r.abort_message;
                EXPECT_EQ(r.outcome, OUTCOME_OPTIMAL) << where;
                EXPECT_EQ(r.infeasible_row_count, 0) << where;
                EXPECT_TRUE(near_single(r.objective_value, k.objective)) << where << ": " << r.objective_value;
                ASSERT_EQ(r.columns.size(), k.values.size()) << where;
                for (size_t j = 0; j < k.values.size(); ++j)
                    EXPECT_TRUE(near_single(r.columns[j].value, k.values[j]))
                        << where << " column " << j + 1 << ": " << r.columns[j].value;
                EXPECT_TRUE(r.store_deleted) << where;
                for (size_t i = 0; i < k.duals.size(); ++i)
                    EXPECT_TRUE(near_single(r.rows.at(i).dual, k.duals[i])) << where << " dual " << i + 1 << ": "
                                                                          << r.rows.at(i).dual;
                for (size_t j = 0; j < k.reduced_costs.size(); ++j)
                    EXPECT_TRUE(near_single(r.columns.at(j).reduced_cost, k.reduced_costs[j]))
                        << where << " reduced cost " << j + 1 << ": " << r.columns.at(j).reduced_cost;
                for (size_t i = 0; i < k.slacks.size(); ++i)
                    EXPECT_TRUE(near_single(r.rows.at(i).slack, k.slacks[i]))
                        << where << " slack " << i + 1 << ": " << r.rows.at(i).slack;
            }
        }
    }
}

}  // namespace
}  // namespace vx::test
