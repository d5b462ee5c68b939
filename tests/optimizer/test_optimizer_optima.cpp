// Correct optima: models whose optimum is known independently (worked by
// hand), each solved by the primal and by the dual method, through the
// store's row operations and element by element; the objective and every
// variable within single precision of the known solution.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "optimizer/optimizer.h"
#include "tests/optimizer/optimizer_fixture.h"

namespace vx::test {
namespace {

// Used as an upper bound, it leaves the column unbounded above, as for Y in the model with 2<=x<=6
// and y>=1.
constexpr float NONE = PLUS_INFINITY;

// The allowance is absolute up to magnitude 1 and relative above it: a wanted 0 accepts 2e-6
// either way, a wanted 34 accepts 6.8e-5. A NaN result compares false and so fails.
bool near_single(double got, double want) { return std::fabs(got - want) <= 2e-6 * std::max(1.0, std::fabs(want)); }

// The fields are filled by position, so a case that states slacks must state duals and reduced
// costs before them. Values needs one entry per column, since the test compares the sizes; the
// three lists after it may be left out.
struct KnownOptimum {
    const char* meaning;
    LpModel model;
    double objective;
    std::vector<double> values;  // columns 1..n
    // Worked out by hand (empty: not checked): the duals of the constraint
    // rows (the objective's change per unit of right-hand side), the reduced
    // costs (the loss per unit moved off the bound, 0 for a basic column) and
    // the slack values (unused capacity, or the surplus of a GE row).
    std::vector<double> duals = {};
    // In the first model CAP1 has the dual 3 and Y uses one unit of it for a profit of 2, so Y's
    // reduced cost is 3 - 2 = 1.
    std::vector<double> reduced_costs = {};
    // In the first model x=4, y=0 uses 4 of CAP2's 6, which leaves the slack 2.
    std::vector<double> slacks = {};
};

// Each case needs a single optimal point: with tied optima the two methods could stop at
// different, equally right solutions and the comparison of values would fail.
std::vector<KnownOptimum> known_optima() {
    // The stated numbers can be checked against each other. For max 5x+4y+3z the duals 1, 0, 1
    // price the right-hand sides at 5 + 8 = 13, the same as 5*2 + 3*1, and Y's reduced cost is 3 +
    // 4 - 4 = 3. Where a column rests on a nonzero bound its reduced cost adds to the sum: for max
    // 2x+y the row gives 1*6 and x at its bound 3 gives 1*3, together 9.
    return {
        {"max 3x+2y, x+y<=4, x+3y<=6: x=4 (LE rows with positive right-hand sides)",
         make_model({{"X"}, {"Y"}}, {{"PROFIT", 1, {3, 2}}, {"CAP1", 3, {1, 1}, 4}, {"CAP2", 3, {1, 3}, 6}}),
         12, {4, 0}, {3, 0}, {0, 1}, {0, 2}},
        {"min 2x+3y, x+y>=4, x+2y>=6: x=2, y=2",
         make_model({{"X"}, {"Y"}}, {{"COST", 2, {2, 3}}, {"NEED1", 5, {1, 1}, 4}, {"NEED2", 5, {1, 2}, 6}}),
         10, {2, 2}, {1, 1}, {0, 0}, {0, 0}},
        {"max 2x+y with x<=3, y<=5 bounds and x+y<=6: x at its upper bound",
         make_model({{"X", 0, 3}, {"Y", 0, 5}}, {{"PROFIT", 1, {2, 1}}, {"CAP", 3, {1, 1}, 6}}),
         9, {3, 3}, {1}, {1, 0}, {0}},
        {"min x+y+z, x+y=5, y+z=7, bounds 10: equations",
         make_model({{"X", 0, 10}, {"Y", 0, 10}, {"Z", 0, 10}},
                    {{"COST", 2, {1, 1, 1}},
                     {"E1", 4, {1, 1, 0}, 5},
                     {"E2", 4, {0, 1, 1}, 7}}),
         7, {0, 5, 2}, {0, 1}, {1, 0, 0}, {0, 0}},
        {"max x+2y, 2<=x+y<=4 range row, y<=3",
         make_model({{"X"}, {"Y", 0, 3}}, {{"PROFIT", 1, {1, 2}}, {"BAND", 6, {1, 1}, 2, 4}}),
         7, {1, 3}},
        {"min 3x+4y, x+y>=10, 2<=x<=6, y>=1: lower bounds shift the rows",
         make_model({{"X", 2, 6}, {"Y", 1, NONE}}, {{"COST", 2, {3, 4}}, {"NEED", 5, {1, 1}, 10}}),
         34, {6, 4}, {4}, {1, 0}, {0}},
        {"max x+y, x fixed at 7, x+y<=10, y<=8: a fixed variable",
         make_model({{"X", 7, 7}, {"Y", 0, 8}}, {{"PROFIT", 1, {1, 1}}, {"CAP", 3, {1, 1}, 10}}),
         10, {7, 3}},
        {"min 2x+y, x-y>=-2, x+y>=4: a GE row with a negative right-hand side",
         make_model({{"X", 0, 20}, {"Y", 0, 20}},
                    {{"COST", 2, {2, 1}},
                     {"GAP", 5, {1, -1}, -2},
                     {"NEED", 5, {1, 1}, 4}}),
         5, {1, 3}, {0.5, 1.5}, {0, 0}, {0, 0}},
        {"max x+y, x+2y<=4, 3x+y<=6: a vertex of two rows",
         make_model({{"X"}, {"Y"}}, {{"PROFIT", 1, {1, 1}}, {"R1", 3, {1, 2}, 4}, {"R2", 3, {3, 1}, 6}}),
         2.8, {1.6, 1.2}, {0.4, 0.2}, {0, 0}, {0, 0}},
        {"max x, x-w<=2, w<=3 as a row, w free with no cost",
         make_model({{"X", 0, 100}, {"W", MINUS_INFINITY, NONE}},
                    {{"PROFIT", 1, {1, 0}},
                     {"LINK", 3, {1, -1}, 2},
                     {"WCAP", 3, {0, 1}, 3}}),
         5, {5, 3}, {1, 1}, {0, 0}, {0, 0}},
        {"max 5x+4y+3z, 2x+3y+z<=5, 4x+y+2z<=11, 3x+4y+2z<=8: x=2, z=1",
         make_model({{"X"}, {"Y"}, {"Z"}},
                    {{"PROFIT", 1, {5, 4, 3}},
                     {"R1", 3, {2, 3, 1}, 5},
                     {"R2", 3, {4, 1, 2}, 11},
                     {"R3", 3, {3, 4, 2}, 8}}),
         13, {2, 0, 1}, {1, 0, 1}, {0, 3, 0}, {0, 1, 0}},
        {"min -x-y as a row to minimize, x+y=3 as a labelled equation, x<=1",
         make_model({{"X", 0, 1}, {"Y", 0, 2.5f}}, {{"COST", 2, {-1, -2}}, {"SUM", 7, {1, 1}, 3}}),
         -5.5, {0.5, 2.5}, {-1}, {0, 1}, {0}},
    };
}

class KnownOptima : public OptimizerFixture {};

TEST_F(KnownOptima, BothMethodsBothRowOperationFormsReachTheKnownOptimum) {
    for (const KnownOptimum& k : known_optima()) {
        for (const bool dual : {false, true}) {
            // With both methods this makes four solves of each model, all held to the same
            // expected numbers, so a difference between the two row operation forms shows up as a
            // failure of one label only.
            for (const int16_t fast : {int16_t{1}, int16_t{0}}) {
                RunOptions options;
                options.fast_row_ops = fast;
                const OptimizerResult r = dual ? solve_dual(k.model, options) : solve_primal(k.model, options);
                const std::string where = std::string(k.meaning) + (dual ? " [dual" : " [primal") +
                                          (fast ? ", row operations]" : ", element by element]");
                // An aborted run ends the whole test here, because the checks below need a
                // finished solution.
                ASSERT_FALSE(r.aborted) << where << ": " << r.abort_message;
                EXPECT_EQ(r.outcome, OUTCOME_OPTIMAL) << where;
                EXPECT_EQ(r.infeasible_row_count, 0) << where;
                EXPECT_TRUE(near_single(r.objective_value, k.objective)) << where << ": " << r.objective_value;
                // The sizes must agree before the loop, which indexes r.columns without a bounds
                // check.
                ASSERT_EQ(r.columns.size(), k.values.size()) << where;
                for (size_t j = 0; j < k.values.size(); ++j)
                    EXPECT_TRUE(near_single(r.columns[j].value, k.values[j]))
                        << where << " column " << j + 1 << ": " << r.columns[j].value;
                EXPECT_TRUE(r.store_deleted) << where;
                // Entry 0 is the first row after the objective row, CAP1 in the first model. The
                // number of result rows is not checked beforehand, so at() turns a missing row
                // into an exception instead of a read past the end.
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
