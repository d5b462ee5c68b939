// Test program: sets handoff_code, handoff_arg, return_flag and session_mode
// from its arguments and hands over to the program named first.
//   prog_standin_caller PROGRAM CODE ARG FLAG MODE
#include <cstdlib>
#include <string>

#include "common/program.h"
#include "common/runstate.h"

namespace {

int g_argc = 0;
char** g_argv = nullptr;

void steps() {
    if (g_argc != 6) vx::end_program(2);
    vx::run.handoff_code = static_cast<int16_t>(std::atoi(g_argv[2]));
    vx::run.handoff_arg = static_cast<int16_t>(std::atoi(g_argv[3]));
    vx::run.return_flag = static_cast<int16_t>(std::atoi(g_argv[4]));
    vx::run.session_mode = static_cast<int16_t>(std::atoi(g_argv[5]));
    vx::run.plan_number = 7;
    vx::start_program(g_argv[1]);
}

}  // namespace

int main(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
    return vx::run_program("PROG-CALLER", argc, argv, steps);
}
