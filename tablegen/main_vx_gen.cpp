// VX-GEN, the tableau generator: one scenario becomes the tableau, the plan
// files and the report, and the optimizer (or the utility menu) takes over.
// Its 26 steps, in order, are the table of tablegen/run.cpp (generator_steps),
// which the in-process tests and the benchmarks run too.
#include "common/program.h"
#include "tablegen/generator.h"

namespace {

void generator_run() { vx::run_generator_steps(1, vx::GENERATOR_STEP_COUNT); }

}  // namespace

int main(int argc, char** argv) { return vx::run_program("VX-GEN", argc, argv, generator_run); }
