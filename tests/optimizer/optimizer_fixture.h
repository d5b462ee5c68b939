// The optimizer's steps run in the test process on a model put in place as
// the generator leaves it: a drive C: in a fresh temporary directory with a
// service image, the run record, VX.MAT and the head of VX.DTA. An abort of
// the optimizer's own ends the run with its message instead of the abort box.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/optimizer/lp_model.h"

namespace vx::test {

struct ColumnRecord {
    int index = 0;
    float value = 0;
    float reduced_cost = 0;
};
struct RowRecord {
    int index = 0;
    float slack = 0;
    float dual = 0;
};

struct OptimizerResult {
    bool aborted = false;
    std::string abort_message;     // the abort's text, 08h bytes included
    int16_t outcome = 0;           // as finish run decides it
    float objective_value = 0;
    int16_t infeasible_row_count = 0;
    int16_t iteration_count = 0;
    std::vector<ColumnRecord> columns;
    std::vector<RowRecord> rows;
    std::vector<int16_t> column_status;  // code_table(basis_base + j), j = 1..n
    std::vector<float> lower, upper;     // column bounds after the write-back
    std::string dta;                     // VX.DTA as the run left it
    std::string report;                  // VX.SC3, empty when none was written
    bool store_deleted = false;
    std::string final_message;

    const ColumnRecord& column(int j) const { return columns.at(static_cast<size_t>(j - 1)); }
    float value(int j) const { return column(j).value; }
};

class OptimizerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs steps 3 to 11 of the optimizer's table and step 12's outcome and
    // final message (without its screen, tone and hand-off).
    OptimizerResult solve_model(const LpModel& model, const RunOptions& options = {},
                                const std::string& dta_head = GENERATOR_HEAD);
    OptimizerResult solve_primal(const LpModel& model, RunOptions options = {});
    OptimizerResult solve_dual(const LpModel& model, RunOptions options = {});

    // Puts the model in place and runs steps 3 to 8 only (through the preparation).
    void prepare_model(const LpModel& model, const RunOptions& options = {});

    // Runs `steps`; the message of the optimizer's abort it ended in, empty
    // when it ended without one.
    std::string abort_message_of(const std::function<void()>& steps);

    std::filesystem::path dir_;
    std::filesystem::path drive_;
};

// Writes the service image VXSVC.IMG into `drive` (coprocessor flag 1: IEEE).
void write_optimizer_service_image(const std::filesystem::path& drive, uint8_t coprocessor_flag = 1);

}  // namespace vx::test
