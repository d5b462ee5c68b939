// The edge cases of the method on small models built for the purpose, and
// each fault the method guards against by a worked example that a plainer
// method gets wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/runstate.h"
#include "matrix/matrix.h"
#include "optimizer/optimizer.h"
#include "optimizer/texts.h"
#include "platform/files.h"
#include "tests/optimizer/optimizer_fixture.h"

namespace vx::test {
namespace {

bool near_single(double got, double want) { return std::fabs(got - want) <= 2e-6 * std::max(1.0, std::fabs(want)); }

class OptimizerEdges : public OptimizerFixture {};

TEST_F(OptimizerEdges, IterationCountsOfTheOptimalStartAndTheBoundFlip) {
    // No phase 1 and no negative reduced cost: optimal without a pivot at 2.
    const LpModel start = make_model({{"X"}, {"Y"}}, {{"PROFIT", 1, {-1, 0}}, {"R1", 3, {1, -1}, 0}});
    OptimizerResult res = solve_primal(start);
    ASSERT_FALSE(res.aborted) << res.abort_message;
    EXPECT_EQ(res.iteration_count, 2);
    EXPECT_EQ(res.outcome, OUTCOME_OPTIMAL);

    // The bound flip of y counts one iteration; the pivot of x another.
    res = solve_primal(bound_flip_model());
    ASSERT_FALSE(res.aborted) << res.abort_message;
    EXPECT_EQ(res.iteration_count, 4);
    EXPECT_EQ(res.column_status, (std::vector<int16_t>{STATUS_BASIC, STATUS_AT_UPPER}));
    EXPECT_FLOAT_EQ(res.value(1), 2);
    EXPECT_FLOAT_EQ(res.value(2), 2);
    EXPECT_FLOAT_EQ(res.objective_value, 10);
}

TEST_F(OptimizerEdges, EqualRatiosLetTheLowerRowLeave) {
    // max x, x - y <= 0, x - z <= 0: both rows limit x at 0; R1 leaves.
    const LpModel m = make_model({{"X", 0, 5}, {"Y", 0, 1}, {"Z", 0, 1}},
                                 {{"PROFIT", 1, {1, 0, 0}},
                                  {"R1", 3, {1, -1, 0}, 0},
                                  {"R2", 3, {1, 0, -1}, 0}});
    const RunOptions o = trace_options(1, 1);
    const OptimizerResult res = solve_primal(m, o);
    ASSERT_FALSE(res.aborted) << res.abort_message;
    EXPECT_NE(res.report.find("<X> entered basis and <s.R1> left basis"), std::string::npos) << res.report;
    EXPECT_FLOAT_EQ(res.objective_value, 1);
}

TEST_F(OptimizerEdges, AFreeColumnWithReducedCostPlus3EntersReversedBeforeABoundedOneWithMinus2) {
    // Phase 1 of -3f + 2x = 6 prices f at +3 and x at -2: f enters reversed.
    // Then max x with x <= 10: f = (2x - 6) / 3 = 14/3.
    const LpModel m = make_model({{"F", MINUS_INFINITY, PLUS_INFINITY}, {"X", 0, 10}},
                                 {{"PROFIT", 1, {0, 1}},
                                  {"LINK", 4, {-3, 2}, 6}});
    const RunOptions o = trace_options(1, 1);
    const OptimizerResult res = solve_primal(m, o);
    ASSERT_FALSE(res.aborted) << res.abort_message;
    EXPECT_NE(res.report.find("<F> entered basis and <a.LINK> left basis"), std::string::npos) << res.report;
    EXPECT_TRUE(near_single(res.value(1), 14.0 / 3)) << res.value(1);
    EXPECT_FLOAT_EQ(res.value(2), 10);
    EXPECT_FLOAT_EQ(res.lower[0], MINUS_INFINITY);
    EXPECT_FLOAT_EQ(res.upper[0], PLUS_INFINITY);
}

// Rows R1: x = b1, R2: y = b2, R3: x = b3, R4: y = 0: phase 1 ends with an
// artificial sum of |b1 - b3| + |b2| when the rows disagree.
LpModel stuck_artificials(float b1, float b2, float b3) {
    return make_model({{"X", 0, 2000}, {"Y", 0, 10}},
                      {{"PROFIT", 1, {1, 1}},
                       {"R1", 4, {1, 0}, b1},
                       {"R2", 4, {0, 1}, b2},
                       {"R3", 4, {1, 0}, b3},
                       {"R4", 4, {0, 1}, 0}});
}

TEST_F(OptimizerEdges, PhaseOneEndsFeasibleWhenEveryRowHoldsWithinItsSinglesTolerance) {
    // A row holds when it misses its limit by at most 1E-06 times the larger
    // of 1 and the sum of |a x| and |limit| (and what the rounding of the
    // rows fixing the plan may add, at most ten times that); the artificial
    // sum itself is no measure (the data are singles, good to about seven
    // digits).
    struct Case {
        const char* meaning;
        float b1, b2, b3;
        int16_t outcome;
        int16_t count;
    } cases[] = {
        {"a row of magnitude 1 missed by 2.0E-06 is infeasible, the row counted", 2.0E-06f, 0, 0,
         OUTCOME_INFEASIBLE, 1},
        {"a row of magnitude 1 missed by 2.0E-07 goes on to phase 2", 2.0E-07f, 0, 0, OUTCOME_OPTIMAL, 0},
        {"two rows missed by 2.0E-07 each go on to phase 2, although the sum is beyond epsilon", 2.0E-07f,
         2.0E-07f, 0, OUTCOME_OPTIMAL, 0},
        // x = 1000 in a row of limit 1000: 1E-06 x (|a x| + |limit|) = 2E-03
        {"rows of 1000 disagreeing by 1.5E-03 hold together", 1000, 0, 1000.0015f, OUTCOME_OPTIMAL, 0},
        {"rows of 1000 disagreeing by 1.0E-01 are infeasible", 1000, 0, 1000.1f, OUTCOME_INFEASIBLE, 1},
    };
    for (const Case& c : cases) {
        const OptimizerResult res = solve_primal(stuck_artificials(c.b1, c.b2, c.b3));
        ASSERT_FALSE(res.aborted) << c.meaning << ": " << res.abort_message;
        EXPECT_EQ(res.outcome, c.outcome) << c.meaning;
        EXPECT_EQ(res.infeasible_row_count, c.count) << c.meaning;
        EXPECT_EQ(res.final_message, c.outcome == OUTCOME_OPTIMAL ? std::string(FINAL_OPTIMAL)
                                                                  : std::string(FINAL_INFEASIBLE))
            << c.meaning;
    }
}

TEST_F(OptimizerEdges, AnUnboundedColumnIsNamedInTheAbort) {
    // max x, -x + y <= 1, x and y unbounded above.
    const LpModel m = unbounded_model();
    for (const bool dual : {false, true}) {
        const OptimizerResult res = dual ? solve_dual(m) : solve_primal(m);
        ASSERT_TRUE(res.aborted) << (dual ? "dual" : "primal");
        EXPECT_EQ(res.abort_message, "<abort> \x08problem UNBOUNDED\x08! check the variable: <\x08X\x08>");
        EXPECT_EQ(res.outcome, OUTCOME_UNBOUNDED);
        EXPECT_EQ(res.dta, GENERATOR_HEAD) << "an abort writes no solution records";
        EXPECT_FALSE(res.store_deleted) << "VX.MAT stays after an abort";
    }
}

TEST_F(OptimizerEdges, TheArtificialEliminationStopsAtABasicLastSlack) {
    // R2 repeats R1 (twice over): one of the two artificials stays basic at
    // 0; the last slack (of R3) is basic after phase 1, so the search stops
    // at once. With the upper bound 0 of the artificials the plan still
    // meets both rows.
    const LpModel m = make_model({{"X"}, {"Y"}},
                                 {{"PROFIT", 1, {1, 2}},
                                  {"R1", 4, {1, 1}, 2},
                                  {"R2", 4, {2, 2}, 4},
                                  {"R3", 3, {1, 0}, 5}});
    const RunOptions o = trace_options(1, 1000);
    const OptimizerResult res = solve_primal(m, o);
    ASSERT_FALSE(res.aborted) << res.abort_message;
    EXPECT_TRUE(near_single(res.objective_value, 4));
    EXPECT_TRUE(near_single(res.value(2), 2));
    const size_t last_basis = res.report.rfind("Current basic variables are:");
    ASSERT_NE(last_basis, std::string::npos);
    EXPECT_NE(res.report.find(": a.R", last_basis), std::string::npos) << res.report.substr(last_basis);
    EXPECT_NE(res.report.find(": s.R3", last_basis), std::string::npos) << res.report.substr(last_basis);
}

TEST_F(OptimizerEdges, DualCases) {
    // Optimal at once: a GE row without right-hand side needs no artificial.
    {
        const LpModel m = make_model({{"X"}, {"Y"}}, {{"COST", 2, {1, 1}}, {"R1", 5, {1, -1}, 0}});
        const OptimizerResult res = solve_dual(m);
        ASSERT_FALSE(res.aborted) << res.abort_message;
        EXPECT_EQ(res.outcome, OUTCOME_OPTIMAL);
        EXPECT_EQ(res.iteration_count, 2);
    }
    // The repair: min x + 10y, x + y >= 5, x <= 3: x is pushed past 3.
    {
        const LpModel m = make_model({{"X", 0, 3}, {"Y"}}, {{"COST", 2, {1, 10}}, {"NEED", 5, {1, 1}, 5}});
        const RunOptions o = trace_options(1);
        const OptimizerResult res = solve_dual(m, o);
        ASSERT_FALSE(res.aborted) << res.abort_message;
        EXPECT_NE(res.report.find(" ...........   set at its upper bound: <X>"), std::string::npos) << res.report;
        EXPECT_FLOAT_EQ(res.value(1), 3);
        EXPECT_FLOAT_EQ(res.value(2), 2);
        EXPECT_FLOAT_EQ(res.objective_value, 23);
    }
    // Ties: both rows at -2 after the dual feasibility step; R1 leaves first.
    {
        const LpModel m = make_model({{"X", 0, 4}, {"Y", 0, 4}},
                                     {{"PROFIT", 1, {1, 1}},
                                      {"R1", 3, {1, 0}, 2},
                                      {"R2", 3, {0, 1}, 2}});
        const RunOptions o = trace_options(1, 1);
        const OptimizerResult res = solve_dual(m, o);
        ASSERT_FALSE(res.aborted) << res.abort_message;
        EXPECT_NE(res.report.find("<X> entered basis and <a.R1> left basis"), std::string::npos) << res.report;
        EXPECT_FLOAT_EQ(res.objective_value, 4);
    }
    // A leaving row with only a free column to enter: it enters negated,
    // and comes back as -2 (min x, -f >= 2, f free).
    {
        const LpModel m = make_model({{"X", 0, 10}, {"F", MINUS_INFINITY, PLUS_INFINITY}},
                                     {{"COST", 2, {1, 0}},
                                      {"R1", 5, {0, -1}, 2}});
        const OptimizerResult res = solve_dual(m);
        ASSERT_FALSE(res.aborted) << res.abort_message;
        EXPECT_EQ(res.outcome, OUTCOME_OPTIMAL);
        EXPECT_FLOAT_EQ(res.value(2), -2);
        EXPECT_FLOAT_EQ(res.value(1), 0);
    }
}

// Each fault the method guards against: a model whose plan a plainer method gets wrong.
struct GuardCase {
    const char* meaning;
    LpModel model;
    bool dual;
    int16_t outcome;
    double objective;
    std::vector<double> values;
};

TEST_F(OptimizerEdges, PlansThatAPlainerMethodGetsWrong) {
    const GuardCase cases[] = {
        {"an LE row with a positive right-hand side not binding at the optimum keeps its slack free",
         make_model({{"X"}, {"Y"}}, {{"PROFIT", 1, {3, 2}}, {"CAP1", 3, {1, 1}, 4}, {"CAP2", 3, {1, 3}, 6}}),
         false, OUTCOME_OPTIMAL, 12, {4, 0}},
        {"an artificial basic at zero is not raised by a phase-2 pivot (repeated equation)",
         make_model({{"X", 0, 5}, {"Y", 0, 5}},
                    {{"PROFIT", 1, {1, 2}},
                     {"E1", 4, {1, 1}, 2},
                     {"E2", 4, {1, 1}, 2}}),
         false, OUTCOME_OPTIMAL, 4, {0, 2}},
        {"an equation with a negative right-hand side bounds nothing: x - z = -5, x <= 3 gives z = 8",
         make_model({{"X", 0, 3}, {"Z"}}, {{"PROFIT", 1, {0, 1}}, {"E1", 4, {1, -1}, -5}}),
         false, OUTCOME_OPTIMAL, 8, {3, 8}},
        {"the same equation by the dual method",
         make_model({{"X", 0, 3}, {"Z"}}, {{"PROFIT", 1, {0, 1}}, {"E1", 4, {1, -1}, -5}}),
         true, OUTCOME_OPTIMAL, 8, {3, 8}},
        {"a dual run that needs the primal finish: x priced negative without an upper bound",
         make_model({{"X"}}, {{"PROFIT", 1, {1}}, {"CAP", 3, {1}, 4}}),
         true, OUTCOME_OPTIMAL, 4, {4}},
        {"the dual method proves infeasibility instead of an UNBOUNDED abort",
         make_model({{"X", 0, 10}, {"Y", 0, 10}},
                    {{"COST", 2, {1, 1}},
                     {"LOW", 3, {1, 1}, 2},
                     {"HIGH", 5, {1, 1}, 5}}),
         true, OUTCOME_INFEASIBLE, 0, {}},
        {"an equation gives a free column no lower bound where the right-hand side lets it go negative: "
         "-3f + 2x = 6, min x gives f = -2",
         make_model({{"X", 0, 10}, {"F", MINUS_INFINITY, PLUS_INFINITY}},
                    {{"COST", 2, {1, 0}},
                     {"E1", 4, {2, -3}, 6}}),
         false, OUTCOME_OPTIMAL, 0, {0, -2}},
        {"fewer columns than rows: each row keeps its own slack (max x, x <= 4, x >= 1, x <= 6)",
         make_model({{"X"}}, {{"PROFIT", 1, {1}}, {"R1", 3, {1}, 4}, {"R2", 5, {1}, 1}, {"R3", 3, {1}, 6}}),
         false, OUTCOME_OPTIMAL, 4, {4}},
        {"a free column priced by a dual pivot is finished by the primal method: "
         "min 2x + y, f - x = -3, x + y >= 1 gives f = -3, y = 1",
         make_model({{"F", MINUS_INFINITY, PLUS_INFINITY}, {"X", 0, 10}, {"Y", 0, 10}},
                    {{"COST", 2, {0, 2, 1}},
                     {"E1", 4, {1, -1, 0}, -3},
                     {"R2", 5, {0, 1, 1}, 1}}),
         true, OUTCOME_OPTIMAL, 1, {-3, 0, 1}},
        {"a range row of width 0 below zero starts with an artificial: x - y in [-3, -3], max x + y",
         make_model({{"X", 0, 10}, {"Y", 0, 9}}, {{"PROFIT", 1, {1, 1}}, {"BAND", 6, {1, -1}, -3, -3}}),
         false, OUTCOME_OPTIMAL, 15, {6, 9}},
        {"and with it, x - y = -3 and 4x + 7y <= 19 are found infeasible (x = y - 3 needs y >= 3)",
         make_model({{"X", 0, 10}, {"Y", 0, 9}},
                    {{"PROFIT", 1, {1, 6}},
                     {"R1", 3, {4, 7}, 19},
                     {"R2", 5, {0, 2}, 1},
                     {"BAND", 6, {1, -1}, -3, -3}}),
         false, OUTCOME_INFEASIBLE, 0, {}},
        {"a fixed variable's equations stay feasible with the shift in double precision",
         make_model({{"X", 1234.567f, 1234.567f}, {"Y", 0, 10}},
                    {{"PROFIT", 1, {1, 1}},
                     {"E1", 4, {1, 0}, 1234.567f}}),
         false, OUTCOME_OPTIMAL, 1234.567f + 10.0, {1234.567f, 10}},
    };
    for (const GuardCase& c : cases) {
        const OptimizerResult res = c.dual ? solve_dual(c.model) : solve_primal(c.model);
        ASSERT_FALSE(res.aborted) << c.meaning << ": " << res.abort_message;
        EXPECT_EQ(res.outcome, c.outcome) << c.meaning;
        if (c.outcome == OUTCOME_INFEASIBLE) {
            EXPECT_GE(res.infeasible_row_count, 1) << c.meaning;
            continue;
        }
        EXPECT_TRUE(near_single(res.objective_value, c.objective)) << c.meaning << ": " << res.objective_value;
        for (size_t j = 0; j < c.values.size(); ++j)
            EXPECT_TRUE(near_single(res.columns.at(j).value, c.values[j]))
                << c.meaning << ", column " << j + 1 << ": " << res.columns.at(j).value;
    }
}

TEST_F(OptimizerEdges, TheDualFeasibilityAttemptIsTraced) {
    const LpModel m = make_model({{"X"}}, {{"PROFIT", 1, {1}}, {"CAP", 3, {1}, 4}});
    const RunOptions o = trace_options(1);
    const OptimizerResult res = solve_dual(m, o);
    EXPECT_NE(res.report.find(" ...........   attempt to established dual feasible: <X>"), std::string::npos)
        << res.report;
    EXPECT_NE(res.report.find("  DUAL WITH BOUNDS"), std::string::npos);
}

TEST_F(OptimizerEdges, WriteBackOfComplementedColumns) {
    // Bounds 2 and 5, flipped to the upper bound: value 5, status 3, bounds back.
    {
        const LpModel m = make_model({{"X", 2, 5}, {"Y", 0, 1}}, {{"PROFIT", 1, {1, 0}}, {"R1", 3, {0, 1}, 0}});
        const OptimizerResult res = solve_primal(m);
        ASSERT_FALSE(res.aborted) << res.abort_message;
        EXPECT_FLOAT_EQ(res.value(1), 5);
        EXPECT_EQ(res.column_status[0], STATUS_AT_UPPER);
        EXPECT_FLOAT_EQ(res.lower[0], 2);
        EXPECT_FLOAT_EQ(res.upper[0], 5);
    }
    // Bounds 2 and 9, complemented and basic with 1.5 in its row: 2 + 7 - 1.5.
    {
        const LpModel m = make_model({{"X", 2, 9}}, {{"PROFIT", 1, {1}}, {"R1", 3, {1}, 7.5f}});
        const OptimizerResult res = solve_dual(m);
        ASSERT_FALSE(res.aborted) << res.abort_message;
        EXPECT_FLOAT_EQ(res.value(1), 7.5f);
        EXPECT_EQ(res.column_status[0], STATUS_BASIC);
        EXPECT_FLOAT_EQ(res.lower[0], 2);
        EXPECT_FLOAT_EQ(res.upper[0], 9);
    }
    // Bounds 0 and 1E+07, complemented and basic at 3.3 below the bound: the
    // value in single precision would be 1E+07 - 9999997 = 3.
    {
        const LpModel m = make_model({{"X", 0, 1E+07f}}, {{"PROFIT", 1, {1}}, {"R1", 3, {1}, 3.3f}});
        const OptimizerResult res = solve_dual(m);
        ASSERT_FALSE(res.aborted) << res.abort_message;
        EXPECT_FLOAT_EQ(res.value(1), 3.3f);
        EXPECT_EQ(res.column_status[0], STATUS_BASIC);
    }
}

TEST_F(OptimizerEdges, FinalMessagesAreCentredOnRow1) {
    EXPECT_EQ(final_message_line(FINAL_OPTIMAL),
              std::string(11, ' ') + std::string(FINAL_OPTIMAL) + std::string(80 - 11 - FINAL_OPTIMAL.size(), ' '));
    const std::string warning = final_message_line(FINAL_INFEASIBLE);
    EXPECT_EQ(warning.substr(0, 4), "    ");
    EXPECT_EQ(warning.substr(4, FINAL_INFEASIBLE.size()), FINAL_INFEASIBLE);
    // a message wider than the screen is never shifted by a negative count
    EXPECT_EQ(final_message_line(std::string(90, 'x')), std::string(80, 'x'));
}

TEST_F(OptimizerEdges, CapacityAbortsBeforeAnyColumnIsAdded) {
    // Code 3 (2m + 2N = 2002) decides over codes 1 and 2: "NUMBERs".
    // Code 1 alone (N + m = 830): "NAMES".
    struct Case {
        int rows, cols;
        const char* ending;
    } cases[] = {{200, 401, "\x08NUMBERs\x08 overflowed"}, {260, 50, "\x08NAMES\x08 overflowed"}};
    for (const Case& c : cases) {
        LpModel m;
        const int p = m.add_row("PROFIT", 1);
        for (int j = 1; j <= c.cols; ++j) {
            m.add_column("X" + std::to_string(j), 0, 1);
            m.set(p, j, 1);
        }
        for (int i = 1; i <= c.rows; ++i) {
            const int r = m.add_row("R" + std::to_string(i), 3, 1);
            m.set(r, 1 + (i % c.cols), 1);
        }
        // every row but the objective needs a slack and an artificial
        const OptimizerResult res = solve_primal(m);
        ASSERT_TRUE(res.aborted);
        EXPECT_EQ(res.abort_message, std::string("<abort> \x08PROBLEM too LARGE\x08! space for ") + c.ending);
        EXPECT_EQ(res.dta, GENERATOR_HEAD);
    }
}

TEST_F(OptimizerEdges, ARunRecordThatDoesNotFitTheTablesIsAnInternalError) {
    // counts and offsets the shared tables cannot hold: refused before any
    // table or the store is touched
    const struct {
        const char* meaning;
        int16_t rows, cols, bound_base, capacity;
    } cases[] = {
        {"negative row count", -3, 2, -6, 10},
        {"rows and columns beyond the name table", 500, 400, 1000, 1400},
        {"column bounds not after the row limits", 3, 2, 4, 10},
        {"no room in the store for the columns", 3, 20, 6, 10},
    };
    for (const auto& c : cases) {
        run = RunState{};
        run.home_drive = 2;
        run.home_path = "C:\\";
        run.row_count = c.rows;
        run.col_count = c.cols;
        run.col_bound_base = c.bound_base;
        run.col_capacity = c.capacity;
        run.name_top = 801;
        run.basis_base = static_cast<int16_t>(c.rows + c.cols);
        EXPECT_EQ(abort_message_of([] {
                      set_fixed_values();
                      open_matrix_store();
                  }),
                  ABORT_INTERNAL_ERROR)
            << c.meaning;
    }
}

TEST_F(OptimizerEdges, ImpliedUpperBoundFromAnEquation) {
    // 2x + y - z = 0 with up(x) = 3, up(y) = 4, z free: up(z) = 10, lo(z) = 0;
    // without the bound of y nothing is derived.
    for (const bool y_bounded : {true, false}) {
        const float y_up = y_bounded ? 4 : PLUS_INFINITY;
        const LpModel m = make_model({{"X", 0, 3}, {"Y", 0, y_up}, {"Z", MINUS_INFINITY, PLUS_INFINITY}},
                                     {{"PROFIT", 1, {1, 0, 0}}, {"E1", 4, {2, 1, -1}, 0}});
        prepare_model(m);
        const int base = run.col_bound_base;
        EXPECT_FLOAT_EQ(run.value_table[base + 6], y_bounded ? 10 : PLUS_INFINITY) << y_bounded;
        EXPECT_FLOAT_EQ(run.value_table[base + 5], y_bounded ? 0 : MINUS_INFINITY) << y_bounded;
        close_all_files();
    }
}

TEST_F(OptimizerEdges, MatrixOverflowDuringThePivotsAborts) {
    // Row 1 and column 1 dense, the rest sparse: the first pivot fills every
    // row (about 150 x 250 entries), beyond the store's 32767.
    LpModel m;
    const int p = m.add_row("PROFIT", 1);
    const int cols = 250;
    for (int j = 1; j <= cols; ++j) {
        m.add_column("X" + std::to_string(j), 0, 100);
        m.set(p, j, j == 1 ? 1000 : 1);
    }
    const int dense = m.add_row("DENSE", 3, 10);
    for (int j = 1; j <= cols; ++j) m.set(dense, j, 1);
    for (int i = 1; i <= 150; ++i) {
        const int r = m.add_row("R" + std::to_string(i), 3, 1000);
        m.set(r, 1, 1);
        m.set(r, 1 + i, 1);
    }
    const OptimizerResult res = solve_primal(m);
    ASSERT_TRUE(res.aborted);
    EXPECT_EQ(res.abort_message, std::string(MATRIX_OVERFLOW_MESSAGE));
}

}  // namespace
}  // namespace vx::test
