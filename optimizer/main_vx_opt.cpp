// VX-OPT, the optimizer: started by VX-GEN, hands over to VX-PS4. Its twelve
// steps, in order, are the table of optimizer/steps.cpp (optimizer_steps),
// which the in-process tests and the benchmarks run too.
#include "common/program.h"
#include "optimizer/optimizer.h"

namespace {

void optimizer_run() { vx::run_optimizer_steps(1, vx::OPTIMIZER_STEP_COUNT); }

}  // namespace

int main(int argc, char** argv) { return vx::run_program("VX-OPT", argc, argv, optimizer_run); }
