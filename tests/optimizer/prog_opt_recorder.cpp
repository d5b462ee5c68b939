// A helper of the optimizer's end-to-end tests: put in an installation's
// folder as VX-PS4 (the program after the optimizer), it prints what the
// optimizer handed over on one line and ends, touching no screen and no file:
//   OPT-RECORD: objective_row=2 objective_value=12 infeasible_row_count=0 iteration_count=5
//     screen_line3=1 screen_file3=C:\VX.SC3 work_file=C:\VX.SC3 handoff_code=4 status=2,3
// (status: the column status of columns 1..n).
#include <cstdio>
#include <string>

#include "common/program.h"
#include "common/runstate.h"

namespace {

void record() {
    using vx::run;
    std::string status;
    for (int j = 1; j <= run.col_count && run.basis_base + j <= vx::CODE_LIMIT; ++j) {
        if (j > 1) status += ",";
        status += std::to_string(run.code_table[static_cast<size_t>(run.basis_base + j)]);
    }
    std::printf(
        "OPT-RECORD: objective_row=%d objective_value=%.9g infeasible_row_count=%d iteration_count=%d "
        "screen_line3=%d screen_file3=%s work_file=%s handoff_code=%d status=%s\n",
        run.objective_row, static_cast<double>(run.objective_value), run.infeasible_row_count, run.iteration_count,
        run.screen_line[3], run.screen_file[3].c_str(), run.work_file.c_str(), run.handoff_code, status.c_str());
}

}  // namespace

int main(int argc, char** argv) { return vx::run_program("VX-PS4", argc, argv, record); }
