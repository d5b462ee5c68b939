// Receives the generator's hand-over in the place of VX-OPT (copied into an
// installation under that name) and prints what the optimizer would find,
// one line: "VX-OPT: field=value ...", then the row and column names with
// their types and limits, one "ROW:" or "COLUMN:" line each.
#include <cstdio>
#include <string>

#include "common/program.h"
#include "common/runstate.h"

namespace {

using vx::run;

void steps() {
    std::printf(
        "VX-OPT: row_count=%d col_count=%d objective_row=%d option_bits=%d col_capacity=%d col_type_base=%d "
        "col_bound_base=%d basis_base=%d master_row_count=%d master_col_count=%d master_third_count=%d "
        "countdown=%g epsilon=%.7g screen_line4=%d work_file=%s screen_file4=%s handoff_code=%d return_flag=%d "
        "session_mode=%d\n",
        run.row_count, run.col_count, run.objective_row, run.option_bits, run.col_capacity, run.col_type_base,
        run.col_bound_base, run.basis_base, run.master_row_count, run.master_col_count, run.master_third_count,
        double(run.countdown), double(run.epsilon), run.screen_line[4], run.work_file.c_str(),
        run.screen_file[4].c_str(), run.handoff_code, run.return_flag, run.session_mode);
    for (int i = 1; i <= run.row_count && run.name_top - i >= 0; ++i) {
        std::printf("ROW: %d \"%s\" type=%d limits=%g,%g\n", i, run.name_table[run.name_top - i].c_str(),
                    run.code_table[i], double(run.value_table[2 * i - 1]), double(run.value_table[2 * i]));
    }
    for (int j = 1; j <= run.col_count && j <= 800; ++j) {
        const int base = run.col_bound_base;
        std::printf("COLUMN: %d \"%s\" type=%d bounds=%g,%g\n", j, run.name_table[j].c_str(),
                    run.code_table[run.col_type_base + j], double(run.value_table[base + 2 * j - 1]),
                    double(run.value_table[base + 2 * j]));
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) { return vx::run_program("VX-OPT", argc, argv, steps); }
