// The two starts of the simplex: the suite's own, where every constraint row
// but a zero row starts on an artificial column, and the slack start, where a
// <= row whose right-hand side is 0 or more after the bound shift starts on
// its slack. The start changes the columns made and the iterations, never the
// optimum.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/host_settings.h"
#include "common/runstate.h"
#include "matrix/matrix.h"
#include "optimizer/optimizer.h"
#include "platform/files.h"
#include "tests/optimizer/optimizer_fixture.h"
#include "tests/support/files.h"

namespace vx::test {
namespace {

// The start a test asks for, through the run's variable; gone at the end.
class StartVariable {
public:
    explicit StartVariable(const char* start) {
        if (start != nullptr) ::setenv(START_VARIABLE, start, 1);
        else ::unsetenv(START_VARIABLE);
    }
    ~StartVariable() { ::unsetenv(START_VARIABLE); }
    StartVariable(const StartVariable&) = delete;
    StartVariable& operator=(const StartVariable&) = delete;
};

class OptimizerStart : public OptimizerFixture {
protected:
    // The name of the column basic in row i after the preparation.
    std::string starting_basic(int i) { return run.name_table[static_cast<size_t>(basis(i))]; }
    // The prepared store closed and gone: the next model is put in place
    // into a new VX.MAT, not added to this one.
    void forget_prepared_model() {
        matrix_close();
        close_all_files();
        std::error_code ec;
        std::filesystem::remove(drive_ / "VX.MAT", ec);
    }
};

// One constraint row R under max x + y, x in [lo, 10], y >= 0: the column it
// starts on with each start.
struct RowCase {
    const char* meaning;
    int16_t type;
    float rhs;
    float x_lower;
    const char* artificial_start;  // the starting basic column of R
    const char* slack_start;
};

const RowCase ROW_CASES[] = {
    {"a <= row with a positive limit starts on its slack", 3, 5, 0, "a.R", "s.R"},
    {"a <= row with no limit is a zero row: its slack in both", 3, 0, 0, "s.R", "s.R"},
    {"a <= row with a negative limit needs its artificial", 3, -3, 0, "a.R", "a.R"},
    {"a <= row whose limit the bound shift makes negative needs its artificial", 3, 1, 2, "a.R", "a.R"},
    {"a <= row whose limit stays positive after the shift starts on its slack", 3, 3, 2, "a.R", "s.R"},
    {"a >= row keeps its artificial", 5, 4, 0, "a.R", "a.R"},
    {"an equation keeps its artificial", 4, 4, 0, "a.R", "a.R"},
};

TEST_F(OptimizerStart, EachRowStartsOnTheColumnItsStartGivesIt) {
    for (const RowCase& c : ROW_CASES) {
        // a lower bound of 2 for x shifts the row's limit by 2
        const LpModel m = make_model({{"X", c.x_lower, 10}, {"Y"}},
                                     {{"PROFIT", 1, {1, 1}}, {"R", c.type, {1, 1}, c.rhs}});
        for (const bool slack : {false, true}) {
            const StartVariable start(slack ? "slack" : "artificial");
            prepare_model(m);
            EXPECT_EQ(starting_basic(2), slack ? c.slack_start : c.artificial_start)
                << c.meaning << (slack ? " (slack start)" : " (artificial start)");
            const bool artificial = starting_basic(2).starts_with("a.");
            EXPECT_EQ(opt.artificial_count, artificial ? 1 : 0) << c.meaning;
            EXPECT_EQ(opt.column_count, 2 + (c.type == 4 ? 0 : 1) + (artificial ? 1 : 0)) << c.meaning;
            forget_prepared_model();
        }
    }
}

// Models whose <= rows the slack start takes out of phase 1: the same
// optimum and values with both starts, in fewer iterations with the slack.
TEST_F(OptimizerStart, BothStartsReachTheSameOptimum) {
    struct Case {
        const char* meaning;
        LpModel model;
    };
    const std::vector<Case> cases = {
        {"<= rows only: no phase 1 at all with the slack start",
         make_model({{"X"}, {"Y"}, {"Z"}},
                    {{"PROFIT", 1, {3, 2, 4}},
                     {"CAP1", 3, {1, 1, 2}, 4},
                     {"CAP2", 3, {2, 0, 3}, 5},
                     {"CAP3", 3, {2, 1, 3}, 7}})},
        {"<= rows beside a >= row and an equation: phase 1 for those two only",
         make_model({{"X", 0, 6}, {"Y"}, {"Z", 1, PLUS_INFINITY}},
                    {{"PROFIT", 1, {5, 4, 3}},
                     {"CAP1", 3, {2, 3, 1}, 5},
                     {"CAP2", 3, {4, 1, 2}, 11},
                     {"LEAST", 5, {1, 1, 1}, 2},
                     {"MIX", 4, {1, -1, 0}, 0}})},
    };
    for (const Case& c : cases) {
        OptimizerResult with_artificials, with_slacks;
        {
            const StartVariable start("artificial");
            with_artificials = solve_primal(c.model);
        }
        {
            const StartVariable start("slack");
            with_slacks = solve_primal(c.model);
        }
        ASSERT_FALSE(with_artificials.aborted) << c.meaning << with_artificials.abort_message;
        ASSERT_FALSE(with_slacks.aborted) << c.meaning << with_slacks.abort_message;
        EXPECT_EQ(with_slacks.outcome, OUTCOME_OPTIMAL) << c.meaning;
        EXPECT_EQ(with_artificials.outcome, OUTCOME_OPTIMAL) << c.meaning;
        EXPECT_FLOAT_EQ(with_slacks.objective_value, with_artificials.objective_value) << c.meaning;
        ASSERT_EQ(with_slacks.columns.size(), with_artificials.columns.size()) << c.meaning;
        for (size_t k = 0; k < with_slacks.columns.size(); ++k)
            EXPECT_NEAR(with_slacks.columns[k].value, with_artificials.columns[k].value, 1e-5) << c.meaning << " " << k;
        ASSERT_EQ(with_slacks.rows.size(), with_artificials.rows.size()) << c.meaning;
        for (size_t k = 0; k < with_slacks.rows.size(); ++k) {
            EXPECT_NEAR(with_slacks.rows[k].slack, with_artificials.rows[k].slack, 1e-5) << c.meaning << " " << k;
            EXPECT_NEAR(with_slacks.rows[k].dual, with_artificials.rows[k].dual, 1e-5) << c.meaning << " " << k;
        }
        EXPECT_LT(with_slacks.iteration_count, with_artificials.iteration_count) << c.meaning;
    }
}

// The installation's VX-HOST.CON chooses the start when the run's variable
// does not; the variable wins over it.
TEST_F(OptimizerStart, TheInstallationsSettingAndTheRunsVariable) {
    const LpModel m = make_model({{"X"}, {"Y"}}, {{"PROFIT", 1, {1, 1}}, {"R", 3, {1, 1}, 5}});
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    struct Case {
        const char* file;      // VX-HOST.CON's text, nullptr: no file
        const char* variable;  // VX_START, nullptr: unset
        const char* basic;
    } cases[] = {
        {nullptr, nullptr, "a.R"},
        {"ranges off\r\nstart slack\r\n", nullptr, "s.R"},
        {"start artificial\r\n", nullptr, "a.R"},
        {"start slack\r\n", "artificial", "a.R"},
        {"start artificial\r\n", "slack", "s.R"},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        std::filesystem::remove(dir_ / HOST_SETTINGS_FILE, ec);
        if (c.file != nullptr) write_file(dir_ / HOST_SETTINGS_FILE, c.file);
        const StartVariable start(c.variable);
        prepare_model(m);
        EXPECT_EQ(starting_basic(2), c.basic) << (c.file ? c.file : "(no file)") << " / "
                                              << (c.variable ? c.variable : "(no variable)");
        forget_prepared_model();
    }
    std::filesystem::current_path(before);
}

}  // namespace
}  // namespace vx::test
