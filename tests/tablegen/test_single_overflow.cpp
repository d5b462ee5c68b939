// The generator's arithmetic on singles: a sum (or product) whose value lies
// beyond the program single's range (|v| above 1.701412E+38) is run-time
// error 6 (overflow) where it is formed, before it is stored: a value no
// program single can hold would otherwise reach the plan files and the
// hand-over, where it cannot be written. A sum that reaches 1E+38 (the
// system's infinity) and stays within the range is an ordinary value.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/runstate.h"
#include "matrix/matrix.h"
#include "platform/errors.h"
#include "tablegen/generator.h"
#include "tests/support/errors.h"
#include "tests/tablegen/tablegen_fixture.h"

namespace vx {
namespace {

using test::GeneratorInProcess;

const std::string OBJECTIVE = " min: COST  ";

class SingleOverflow : public GeneratorInProcess {};

TEST_F(SingleOverflow, ASumBeyondTheSinglesRangeIsTheOverflowOfItsRecord) {
    const struct {
        const char* meaning;
        std::vector<std::string> rows, columns;
        std::string data;
        float time_per_cell;
        int error;          // 0: the run ends normally
        bool plan_written;  // the master plan's .ML and .MT are in place
    } cases[] = {
        {"two right-hand sides of 1E+38 on a <LE> row", {OBJECTIVE, "cap"}, {"#1"},
         "1,6,1,3,\"cap\",1,0,1\r\n1,6,0,3,\"cap\",2,0,1E+38\r\n1,6,0,3,\"cap\",2,0,1E+38\r\n", 0.0001f, ERR_OVERFLOW,
         false},
        {"a range row's lower limit summed down to -2E+38", {OBJECTIVE, "cap"}, {"#1"},
         "1,6,1,6,\"cap\",1,0,1\r\n1,6,0,6,\"cap\",1,1E+38,1E+38\r\n1,6,0,6,\"cap\",1,1E+38,1E+38\r\n", 0.0001f,
         ERR_OVERFLOW, false},
        {"1E+38 and 7E+37 make 1.7E+38, which a single holds", {OBJECTIVE, "cap"}, {"#1"},
         "1,6,1,3,\"cap\",1,0,1\r\n1,6,0,3,\"cap\",2,0,1E+38\r\n1,6,0,3,\"cap\",2,0,7E+37\r\n", 0.0001f, 0, true},
        {"an integer column whose bounds lie 2.7E+38 apart", {OBJECTIVE, "cap"}, {"#1"},
         "1,6,1,3,\"cap\",1,0,1\r\n1,6,0,3,\"cap\",2,0,1\r\n1,4,1,8,-1.7E+38,1E+38\r\n", 0.0001f, ERR_OVERFLOW, false},
        {"a price of 1E+38 drawn twice in the price transfer", {OBJECTIVE, "demand#3"}, {"#1", "#2"},
         "1,4,1,1,0,1E+38\r\n1,6,1,4,\"demand#3\",1,0,1\r\n1,6,2,4,\"demand#3\",1,0,-2\r\n", 0.0001f, ERR_OVERFLOW,
         true},
        {"a range row from -1.5E+38 to 1.5E+38 in the report", {OBJECTIVE, "cap"}, {"#1"},
         "1,6,1,6,\"cap\",1,0,1\r\n1,6,0,6,\"cap\",2,-1.5E+38,1.5E+38\r\n", 0.0001f, ERR_OVERFLOW, true},
        {"a time estimate of 2E+38 seconds", {OBJECTIVE, "cap"}, {"#1"}, "1,6,1,3,\"cap\",1,0,1\r\n", 1E+38f,
         ERR_OVERFLOW, false},
    };
    for (const auto& c : cases) {
        set_model({c.rows, c.columns});
        run.time_per_cell = c.time_per_cell;
        write_data(c.data);
        std::string message = "(not reached)";
        EXPECT_EQ(test::error_number_of([&] { message = generate(); }), c.error) << c.meaning;
        if (c.error == 0) {
            EXPECT_EQ(message, "") << c.meaning;
        }
        EXPECT_EQ(test::exists(data_dir() / "P0007-01.ML"), c.plan_written) << c.meaning;
        EXPECT_EQ(test::exists(data_dir() / "P0007-01.MT"), c.plan_written) << c.meaning;
        // Every single the run record holds can be handed over.
        for (float v : run.value_table) EXPECT_LE(std::fabs(v), 1.701412E+38f) << c.meaning;
        EXPECT_LE(std::fabs(run.countdown), 1.701412E+38f) << c.meaning;
        end_run();
        std::filesystem::remove(data_dir() / "P0007-01.ML");
        std::filesystem::remove(data_dir() / "P0007-01.MT");
    }
}

TEST_F(SingleOverflow, TheOverflowingRecordLeavesTheRowAsItWas) {
    set_model({{OBJECTIVE, "cap"}, {"#1"}});
    write_data("1,6,1,3,\"cap\",1,0,1\r\n1,6,0,3,\"cap\",2,0,1E+38\r\n1,6,0,3,\"cap\",2,0,1E+38\r\n");
    EXPECT_EQ(test::error_number_of([&] { generate(); }), ERR_OVERFLOW);
    EXPECT_EQ(row_lower(2), 1E+38f);
    EXPECT_EQ(row_upper(2), 1E+38f);
}

TEST_F(SingleOverflow, TheLimitsOfOneAndSevenTenthsE38AreWrittenToThePlan) {
    set_model({{OBJECTIVE, "cap"}, {"#1"}});
    write_data("1,6,1,3,\"cap\",1,0,1\r\n1,6,0,3,\"cap\",2,0,1E+38\r\n1,6,0,3,\"cap\",2,0,7E+37\r\n");
    ASSERT_EQ(generate(), "");
    EXPECT_NE(test::read_file(data_dir() / "P0007-01.ML").find("\"cap\",3,1.7E+38,1.7E+38\r\n"), std::string::npos)
        << test::read_file(data_dir() / "P0007-01.ML");
}

TEST_F(SingleOverflow, ThePriceTransferStoresNothingOfTheOverflowingPrice) {
    set_model({{OBJECTIVE, "demand#3"}, {"#1", "#2"}});
    write_data("1,4,1,1,0,1E+38\r\n1,6,1,4,\"demand#3\",1,0,1\r\n1,6,2,4,\"demand#3\",1,0,-2\r\n");
    EXPECT_EQ(test::error_number_of([&] { generate(); }), ERR_OVERFLOW);
    // The store is still open (the error ended the steps): column #2 keeps its price 0.
    EXPECT_EQ(element(run.objective_row, 2), 0.0);
}

}  // namespace
}  // namespace vx
