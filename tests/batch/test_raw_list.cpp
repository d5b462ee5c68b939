// VX-PS4's raw solution list, byte for byte: the columns with their value and
// reduced cost, the constraint rows with their slack and dual, from the
// solution records of VX.DTA (the generator's records and end line passed over).
#include <gtest/gtest.h>

#include <string>

#include "common/runstate.h"
#include "suite/solution_list.h"

namespace {

TEST(RawSolutionList, ColumnsThenConstraintRowsByteForByte) {
    vx::run = vx::RunState{};
    vx::run.col_count = 2;
    vx::run.row_count = 3;
    vx::run.name_top = 801;
    vx::run.basis_base = 5;
    vx::run.name_table[1] = "#1";
    vx::run.name_table[2] = "#2";
    vx::run.name_table[800] = " min: OBJ   ";
    vx::run.name_table[799] = "c1";
    vx::run.name_table[798] = "c2";
    vx::run.code_table[1] = 2;  // the objective: no row record
    vx::run.code_table[2] = 3;
    vx::run.code_table[3] = 4;  // a range row comes back as an equation
    vx::run.code_table[6] = 2;  // #1 basic
    vx::run.code_table[7] = 1;  // #2 at its lower bound
    const std::string data =
        "3,2,0\r\n0,1,0,1\r\n\x1A\r\n"
        "1,1,2.5,0\r\n1,2,0,-1.5\r\n2,2,0,.5\r\n2,3,1,0\r\n\x1A\r\n";
    const std::string expected =
        "\r\n"
        "\x08   ...V A R I A B L E S...(COLUMNS)\x08\r\n"
        "\r\n"
        " BS #1                      VL= 2.5         RC= 0          \r\n"
        "    #2                      VL= 0           RC=-1.5        \r\n"
        "\r\n"
        "\x08   ...C O N S T R A I N T S...(ROWS)\x08\r\n"
        "\r\n"
        "    c1                      SL= 0           D$= .5         \r\n"
        "    c2                      SL= 1           D$= 0          \r\n";
    EXPECT_EQ(vx::raw_solution_lines(data, ""), expected);
}

TEST(RawSolutionList, WithoutSolutionRecordsTheListSaysSo) {
    vx::run = vx::RunState{};
    vx::run.col_count = 1;
    const std::string lines = vx::raw_solution_lines("1,1,0\r\n\x1A\r\n", "");
    EXPECT_NE(lines.find("..........no solution records..........."), std::string::npos) << lines;
}

}  // namespace
