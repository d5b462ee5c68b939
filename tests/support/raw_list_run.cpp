#include "tests/support/raw_list_run.h"

#include "common/codes.h"
#include "common/runstate.h"

namespace vx::test {

void set_raw_list_run() {
    run = RunState{};
    run.col_count = 2;
    run.row_count = 3;
    run.name_top = 801;
    run.basis_base = 5;
    run.name_table[1] = "#1";
    run.name_table[2] = "#2";
    run.name_table[800] = " min: OBJ   ";
    run.name_table[799] = "c1";
    run.name_table[798] = "c2";
    run.code_table[1] = ROW_MINIMIZE;  // the objective: no row record
    run.code_table[2] = ROW_LE;
    run.code_table[3] = ROW_EQ;        // a range row comes back as an equation
    run.code_table[6] = STATUS_BASIC;  // #1
    run.code_table[7] = STATUS_AT_LOWER;  // #2
}

}  // namespace vx::test
