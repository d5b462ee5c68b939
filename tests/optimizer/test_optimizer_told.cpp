// What the planner is told and what is stored: the write-back, the trace and
// the dialog, each guarded case by a worked example that a plainer reading
// of the records gets wrong; and the records of VX.DTA and the lines of
// VX.SC3 byte for byte against files written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/runstate.h"
#include "optimizer/optimizer.h"
#include "optimizer/texts.h"
#include "tests/optimizer/optimizer_fixture.h"

namespace vx::test {
namespace {

class OptimizerTold : public OptimizerFixture {};

// max 2x + 3y, x <= 3, y <= 2, R1: x - y <= 0. Worked by hand: no phase 1;
// iteration 2 flips y to 2; iteration 3 pivots x into R1 at 2; iteration 4
// finds no entering column: x = 2 (basic), y = 2 (at its bound, reduced cost
// 5), R1's slack 0 with the dual 2; the objective 10.
LpModel small_model() { return bound_flip_model(); }

TEST_F(OptimizerTold, SolutionRecordsByteForByte) {
    struct Case {
        const char* meaning;
        std::string head;
        std::string expected;
    } cases[] = {
        {"the generator's end line is overwritten by the first record", "0,1,0,3\r\n\x1A\r\n",
         "0,1,0,3\r\n1,1,2,0\r\n1,2,2,5\r\n2,2,0,2\r\n\x1A\r\n"},
        {"without an end line the records follow the last record", "0,1,0,3\r\n",
         "0,1,0,3\r\n1,1,2,0\r\n1,2,2,5\r\n2,2,0,2\r\n\x1A\r\n"},
    };
    for (const Case& c : cases) {
        const OptimizerResult r = solve_model(small_model(), RunOptions{}, c.head);
        ASSERT_FALSE(r.aborted) << r.abort_message;
        EXPECT_EQ(r.dta, c.expected) << c.meaning;
    }
}

// The trace heading and the plan line of plan 7, scenario 2.
const std::string PLAN_LINE = "      ..........master plan no:  7   scenario no:  2 ............\r\n";

TEST_F(OptimizerTold, TraceFileByteForByteWithFlags3) {
    const RunOptions o = trace_options(3, 10);
    const OptimizerResult r = solve_primal(small_model(), o);
    ASSERT_FALSE(r.aborted) << r.abort_message;
    const std::string expected =
        // the trace heading
        "\r\n\r\n" + PLAN_LINE + "\r\n" +
        "\x08                ***   T R A C E   M E S S A G E S   ***\x08\r\n" + "\r\n\r\n" +
        // the block after the canonical form: phase 1, iteration 1
        "\r\n" + "\x08 Phase= 1  iteration= 1    current obj. value= 0\x08\r\n" +
        "    Objective function: \x08PROFIT\x08\r\n" + "   method used: \x08PRIMAL WITH BOUNDS\x08\r\n" +
        "\r\n" + " ...........\x08   Primal non-zero variables:\x08\r\n" + "\r\n" +
        "\r\n" + " ...........\x08    Dual non-zero variables:\x08\r\n" +
        "            ..........none...........\r\n" +
        "\r\n" + " ...........\x08   Current basic variables are: \x08\r\n" +
        " : s.R1         : \r\n" + "\r\n" +
        // the block at the optimum: phase 2, iteration 4
        "\r\n" + "\x08 Phase= 2  iteration= 4    current obj. value= 10\x08\r\n" +
        "\r\n" + " ...........\x08   Primal non-zero variables:\x08\r\n" +
        " : BS X             VL= 2          :    Y             VL= 2          :\r\n" + "\r\n" +
        "\r\n" + " ...........\x08    Dual non-zero variables:\x08\r\n" +
        " :    R1            D$= 2          :\r\n" +
        "\r\n" + " ...........\x08   Current basic variables are: \x08\r\n" +
        " : X            : \r\n" + "\r\n" +
        // after solving the form feed; the end line when the file is closed
        "\x0C" + "\x1A\r\n";
    EXPECT_EQ(r.report, expected);
}

TEST_F(OptimizerTold, ReportWithoutTrace) {
    // no trace and no raw list: no VX.SC3
    OptimizerResult r = solve_primal(small_model());
    ASSERT_FALSE(r.aborted) << r.abort_message;
    EXPECT_EQ(r.report, "");
    EXPECT_EQ(r.final_message, FINAL_OPTIMAL);

    // option bit 8: only the raw-solution heading
    RunOptions o;
    o.option_bits = 8;
    r = solve_primal(small_model(), o);
    ASSERT_FALSE(r.aborted) << r.abort_message;
    EXPECT_EQ(r.report, "\r\n\r\n" + PLAN_LINE + "\r\n" +
                            "\x08                *** R A W   S O L U T I O N (LIST) ***\x08\r\n" + "\r\n\r\n" +
                            "\x1A\r\n");
    EXPECT_EQ(r.final_message, std::string(FINAL_OPTIMAL) + "(see.SCREEN 3)");
}

TEST_F(OptimizerTold, ObjectiveValueOfAnInfeasibleRunIsTheObjectiveRowsValue) {
    // max x + 2y, x + y <= 2, x + y >= 5: the plan phase 1 leaves is told
    // with its objective, not with the artificial sum.
    const LpModel m = low_high_model();
    for (const bool dual : {false, true}) {
        const OptimizerResult r = dual ? solve_dual(m) : solve_primal(m);
        ASSERT_FALSE(r.aborted) << r.abort_message;
        EXPECT_EQ(r.outcome, OUTCOME_INFEASIBLE);
        EXPECT_GE(r.infeasible_row_count, 1);
        EXPECT_FLOAT_EQ(r.objective_value, r.value(1) + 2 * r.value(2)) << (dual ? "dual" : "primal");
        EXPECT_EQ(r.final_message, FINAL_INFEASIBLE);
    }
}

TEST_F(OptimizerTold, FixedColumnsComeBackWithTheirStatedBounds) {
    struct Case {
        const char* meaning;
        float fixed_at;
    } cases[] = {{"fixed at 0 with a profit", 0}, {"fixed at 1", 1}, {"fixed at 7", 7}};
    for (const Case& c : cases) {
        const LpModel m = make_model({{"X", c.fixed_at, c.fixed_at}, {"Y", 0, 5}},
                                     {{"PROFIT", 1, {1, 1}},
                                      {"R1", 3, {1, 1}, 20}});
        for (const bool dual : {false, true}) {
            const OptimizerResult res = dual ? solve_dual(m) : solve_primal(m);
            ASSERT_FALSE(res.aborted) << c.meaning << ": " << res.abort_message;
            EXPECT_EQ(res.value(1), c.fixed_at) << c.meaning;
            EXPECT_EQ(res.lower[0], c.fixed_at) << c.meaning;
            EXPECT_EQ(res.upper[0], c.fixed_at) << c.meaning;
        }
    }
}

TEST_F(OptimizerTold, TraceFlags4WriteOnlyThePhaseLines) {
    const RunOptions o = trace_options(4);
    const OptimizerResult r = solve_primal(small_model(), o);
    ASSERT_FALSE(r.aborted) << r.abort_message;
    EXPECT_EQ(r.report, "\r\n\r\n" + PLAN_LINE + "\r\n" +
                            "\x08                ***   T R A C E   M E S S A G E S   ***\x08\r\n" + "\r\n\r\n" +
                            "\r\n\x08 Phase= 1  iteration= 1    current obj. value= 0\x08\r\n" +
                            "\r\n\x08 Phase= 2  iteration= 4    current obj. value= 10\x08\r\n" + "\x0C\x1A\r\n");
}

TEST_F(OptimizerTold, APhase1TraceBlockShowsTheArtificialSumPositive) {
    // x + y >= 5 needs an artificial: phase 1 starts at the sum 5
    const LpModel m = make_model({{"X", 0, 10}, {"Y", 0, 10}}, {{"PROFIT", 2, {1, 2}}, {"NEED", 5, {1, 1}, 5}});
    const RunOptions o = trace_options(4);
    const OptimizerResult res = solve_primal(m, o);
    ASSERT_FALSE(res.aborted) << res.abort_message;
    EXPECT_NE(res.report.find("\x08 Phase= 1  iteration= 1    current obj. value= 5\x08"), std::string::npos)
        << res.report;
    EXPECT_FLOAT_EQ(res.objective_value, 5);
}

TEST_F(OptimizerTold, TraceValueFieldsAreNeverCut) {
    // y = 12345678 is " 1.234568E+07", 13 characters: whole in the list.
    const LpModel m = make_model({{"X", 0, 1}, {"Y", 0, 12345678}}, {{"PROFIT", 1, {0, 1}}, {"R1", 3, {1, 0}, 0}});
    const RunOptions o = trace_options(2);
    const OptimizerResult res = solve_primal(m, o);
    ASSERT_FALSE(res.aborted) << res.abort_message;
    EXPECT_NE(res.report.find("    Y             VL= 1.234568E+07:"), std::string::npos) << res.report;
}

TEST_F(OptimizerTold, TheUnboundedTraceBlockTellsOfNoBoundFlip) {
    const LpModel m = unbounded_model();
    const RunOptions o = trace_options(1);
    const OptimizerResult res = solve_primal(m, o);
    ASSERT_TRUE(res.aborted);
    EXPECT_EQ(res.report.find("went to its"), std::string::npos) << res.report;
}

TEST_F(OptimizerTold, ObjectiveAnswers) {
    const struct {
        const char* entry;
        bool accepted;
    } cases[] = {
        {"y", true},   {"yes", true},  {"Y", true},    {"YES", true},   {"s", true},    {"es", true},
        {" ", true},   {"s Y", true},  {"Yes", true},  {"YEs", true},   {"yES", true},  {" ye ", true},
        {"no", false}, {"", false},    {"yess", false}, {"N", false},   {"  x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(objective_answer_accepted(c.entry), c.accepted) << '"' << c.entry << '"';
}

TEST_F(OptimizerTold, LongNamesNeverOverrunTheScreenTexts) {
    const std::string question = objective_question("s.AVERYLONGROWNAME");
    EXPECT_EQ(question, "    Obj.Function: = \x08s.AVERYLONGRO?\x08 N");
    EXPECT_EQ(objective_question("COST"), "    Obj.Function: = \x08" "COST         ?\x08 N");

    const LpModel m = unbounded_model("XAVERYLONGCOLUMNNAME");
    const OptimizerResult res = solve_primal(m);
    ASSERT_TRUE(res.aborted);
    EXPECT_EQ(res.abort_message, "<abort> \x08problem UNBOUNDED\x08! check the variable: <\x08XAVERYLONGCOL\x08>");
}

TEST_F(OptimizerTold, IterationCountStopsAt32767) {
    run.iteration_count = 32766;
    count_iteration();
    EXPECT_EQ(run.iteration_count, 32767);
    count_iteration();
    EXPECT_EQ(run.iteration_count, 32767);
}

}  // namespace
}  // namespace vx::test
