// A helper of the end-to-end tests: put in an installation's folder as VX-GEN
// (or any program of the chain), it receives the hand-off and prints what it
// received on two lines, the codes and the model, then ends at once, touching
// no screen and no file:
//   VX-GEN: handoff_code=4 handoff_arg=0 return_flag=0 session_mode=1
//   model: plan=1 scenario=2 rows=6 columns=9 label=" max: PROFIT" mode=0 names=#1|#2|...|| max: PROFIT|...
// (the columns 1..n, then the rows 1..m). A test then sees exactly what the
// program before it handed over.
#include <cstdio>
#include <string>

#include "common/program.h"
#include "common/runstate.h"
#include "session/standin.h"

namespace {

void record() {
    using vx::run;
    vx::run_standin_steps();
    std::string names;
    for (int j = 1; j <= run.col_count && j <= vx::NAME_LIMIT; ++j) names += run.name_table[static_cast<size_t>(j)] + "|";
    names += "|";
    for (int i = 1; i <= run.row_count && run.name_top - i >= 0; ++i)
        names += run.name_table[static_cast<size_t>(run.name_top - i)] + "|";
    std::printf("model: plan=%d scenario=%d rows=%d columns=%d label=\"%s\" mode=%d names=%s\n", run.plan_number,
                run.scenario_number, run.row_count, run.col_count, run.objective_label.c_str(), run.objective_mode,
                names.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::string self = argc > 0 ? argv[0] : "VX-STR";
    const size_t slash = self.find_last_of('/');
    if (slash != std::string::npos) self = self.substr(slash + 1);
    return vx::run_program(self, argc, argv, record);
}
