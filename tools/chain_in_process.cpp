#include "tools/chain_in_process.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/file_set.h"
#include "common/program.h"
#include "listing/after_optimizer.h"
#include "matrix/matrix.h"
#include "optimizer/optimizer.h"
#include "platform/dos_path.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/phase_clock.h"
#include "platform/process.h"
#include "screen/binding.h"
#include "screen/service.h"
#include "tablegen/generator.h"

namespace vx {

namespace {

struct ChainProgram {
    std::string_view name;
    void (*fresh)();  // the program's own state records as at its start
    void (*steps)();  // its steps, as its main runs them
};

void generator_steps() { run_generator_steps(1, GENERATOR_STEP_COUNT); }
void optimizer_steps() { run_optimizer_steps(1, OPTIMIZER_STEP_COUNT); }
void fresh_optimizer() { opt = OptimizerState{}; }
void nothing_to_make_fresh() {}

constexpr ChainProgram CHAIN_PROGRAMS[] = {
    {PROGRAM_GEN, reset_generator_run, generator_steps},
    {PROGRAM_OPT, fresh_optimizer, optimizer_steps},
    {PROGRAM_PS4, nothing_to_make_fresh, run_after_optimizer_steps},
};

// What a program's process takes with it when it ends: gone before the next
// program of the chain starts in this one.
void forget_program_that_ended() {
    std::fflush(nullptr);
    flush_files();
    leave_program_in_place();     // the installation's hold stays for the next; no error trap
    service_stop(false);          // its screens are in VXSCREEN.DAT (the hooks saved them)
    service_unbind();
    matrix_set_overflow_action(nullptr);
    reset_file_faults();          // the next program counts its own file operations
    take_interrupts(false);       // an interrupt waits again only once the next program's services run
    forget_directory_listings();
}

bool replace_program(std::string_view name) {
    for (const ChainProgram& p : CHAIN_PROGRAMS) {
        if (p.name != name) continue;
        phase_mark("call");
        forget_program_that_ended();
        p.fresh();
        std::string arg0(name);
        char* argv[] = {arg0.data(), nullptr};
        // run_program ends the program (start_program, end_program): it
        // comes back only as an exec would, never.
        std::exit(run_program(name, 1, argv, p.steps));
    }
    return false;
}

}  // namespace

void run_chain_programs_in_process() { set_program_replacement(replace_program); }

}  // namespace vx
