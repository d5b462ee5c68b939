// Answers the method must get right where the plain rules of the method go
// wrong: a cycle of degenerate pivots, rows that hold only within the
// rounding of singles, bounds an equation implied, a fixed column widened
// for the method; and the final basis in VX.BAS.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "optimizer/optimizer.h"
#include "tests/optimizer/optimizer_fixture.h"
#include "tests/support/files.h"

namespace vx::test {

namespace {

class OptimizerAnswers : public OptimizerFixture {
protected:
    OptimizerResult solve_by(bool dual, const LpModel& m, RunOptions o = {}) {
        return dual ? solve_dual(m, o) : solve_primal(m, o);
    }
};

const char* method_name(bool dual) { return dual ? "dual" : "primal"; }

// Kuhn's example: min -2x1 - 3x2 + x3 + 12x4 subject to three <= rows whose
// right-hand sides are 0, 0, 2. The rule of the most negative reduced cost
// with the largest pivot cycles on it for ever; the optimum is -2 at
// x1 = 2, x3 = 2 (glpsol).
LpModel kuhn_model() {
    return make_model({{"X1"}, {"X2"}, {"X3"}, {"X4"}},
                      {{"COST", 2, {-2, -3, 1, 12}},
                       {"C1", 3, {-2, -9, 1, 9}, 0},
                       {"C2", 3, {1.0 / 3, 1, -1.0 / 3, -2}, 0},
                       {"C3", 3, {2, 3, -1, -12}, 2}});
}

TEST_F(OptimizerAnswers, KuhnsCyclingExampleEndsAtItsOptimumByBothMethods) {
    for (const bool dual : {false, true}) {
        // traced, so that a cycle would also show as a report without end
        const OptimizerResult r = solve_by(dual, kuhn_model(), trace_options(3, 1));
        ASSERT_FALSE(r.aborted) << method_name(dual) << ": " << r.abort_message;
        EXPECT_EQ(r.outcome, OUTCOME_OPTIMAL) << method_name(dual);
        EXPECT_NEAR(r.objective_value, -2, 1E-5) << method_name(dual);
        EXPECT_NEAR(r.value(1), 2, 1E-5) << method_name(dual);
        EXPECT_NEAR(r.value(3), 2, 1E-5) << method_name(dual);
        EXPECT_LT(r.iteration_count, 200) << method_name(dual);
    }
}

TEST_F(OptimizerAnswers, RowsThatHoldWithinTheRoundingOfTheirSinglesAreFeasible) {
    // 9.293 x = 65.9803 and 138.22 x >= 981.362 both say x = 7.1; as singles
    // the second misses by about 1.3E-05, far below 1E-06 of its 981.
    const LpModel m = make_model({{"X"}}, {{"COST", 2, {1}},
                                           {"R0", 4, {9.293f}, 65.9803f},
                                           {"R1", 5, {138.22f}, 981.362f}});
    for (const bool dual : {false, true}) {
        const OptimizerResult r = solve_by(dual, m);
        ASSERT_FALSE(r.aborted) << method_name(dual) << ": " << r.abort_message;
        EXPECT_EQ(r.outcome, OUTCOME_OPTIMAL) << method_name(dual);
        EXPECT_EQ(r.infeasible_row_count, 0) << method_name(dual);
        EXPECT_NEAR(r.value(1), 7.1, 1E-5) << method_name(dual);
    }
    // The same rows disagreeing in their fourth digit have no plan.
    const LpModel apart = make_model({{"X"}}, {{"COST", 2, {1}},
                                               {"R0", 4, {9.293f}, 65.9803f},
                                               {"R1", 5, {138.22f}, 982.0f}});
    for (const bool dual : {false, true}) {
        const OptimizerResult r = solve_by(dual, apart);
        ASSERT_FALSE(r.aborted) << method_name(dual) << ": " << r.abort_message;
        EXPECT_EQ(r.outcome, OUTCOME_INFEASIBLE) << method_name(dual);
    }
}

TEST_F(OptimizerAnswers, AColumnIsNotLeftOnABoundAnEquationImplied) {
    // min -z with x + y - z = 0, x <= 3, y <= 4: the equation implies z <= 7,
    // but z has no such bound; at the optimum z is basic at 7, x and y stand
    // at their upper bounds, and the equation's dual is 1 (glpsol).
    const LpModel m = make_model({{"X", 0, 3}, {"Y", 0, 4}, {"Z"}},
                                 {{"COST", 2, {0, 0, -1}}, {"E", 4, {1, 1, -1}, 0}});
    for (const bool dual : {false, true}) {
        const OptimizerResult r = solve_by(dual, m);
        ASSERT_FALSE(r.aborted) << method_name(dual) << ": " << r.abort_message;
        EXPECT_EQ(r.outcome, OUTCOME_OPTIMAL) << method_name(dual);
        EXPECT_NEAR(r.value(3), 7, 1E-6) << method_name(dual);
        EXPECT_EQ(r.column_status, (std::vector<int16_t>{STATUS_AT_UPPER, STATUS_AT_UPPER, STATUS_BASIC}))
            << method_name(dual);
        EXPECT_FLOAT_EQ(r.column(3).reduced_cost, 0) << method_name(dual);
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_NEAR(std::fabs(r.rows[0].dual), 1, 1E-6) << method_name(dual);
        // the bounds written back are the planner's: z without an upper bound
        EXPECT_FLOAT_EQ(r.lower[2], 0) << method_name(dual);
        EXPECT_FLOAT_EQ(r.upper[2], PLUS_INFINITY) << method_name(dual);
    }
}

TEST_F(OptimizerAnswers, AWidenedFixedColumnLeavesNothingOfItsCostInTheObjective) {
    // Y is fixed at 0 with the cost -1 (a minimisation): the method widens it
    // to [0, 1.192093E-07] and takes it there; the objective at the reported
    // plan is exactly that of X alone.
    const LpModel m = make_model({{"X", 0, 0.5f}, {"Y", 0, 0}},
                                 {{"COST", 2, {-1, -1}}, {"R", 3, {1, 1}, 8}});
    for (const bool dual : {false, true}) {
        const OptimizerResult r = solve_by(dual, m);
        ASSERT_FALSE(r.aborted) << method_name(dual) << ": " << r.abort_message;
        EXPECT_EQ(r.value(2), 0) << method_name(dual);
        EXPECT_EQ(std::fabs(r.objective_value), 0.5f) << method_name(dual);
    }
}

TEST_F(OptimizerAnswers, TheFinalBasisIsWrittenToVxBas) {
    // max 3x + 2y, x + y <= 4, x + 3y <= 9, x <= 3 (as a row): x = 3, y = 1,
    // both basic; R1 and R3 held at their limits, R2's slack basic.
    const LpModel m = make_model({{"X"}, {"Y"}},
                                 {{"PROFIT", 1, {3, 2}},
                                  {"R1", 3, {1, 1}, 4},
                                  {"R2", 3, {1, 3}, 9},
                                  {"R3", 3, {1, 0}, 3}});
    const OptimizerResult r = solve_primal(m);
    ASSERT_FALSE(r.aborted) << r.abort_message;
    ASSERT_EQ(r.outcome, OUTCOME_OPTIMAL);
    // m, n; columns 1 and 2 basic; rows 2 (R1) and 4 (R3) at their limits, row 3 (R2) basic
    const std::string expected =
        "4,2\r\n"
        "1,1,2\r\n"
        "1,2,2\r\n"
        "2,2,1\r\n"
        "2,3,2\r\n"
        "2,4,1\r\n"
        "\x1A\r\n";
    EXPECT_EQ(read_file(drive_ / "VX.BAS"), expected);
}

}  // namespace

}  // namespace vx::test
