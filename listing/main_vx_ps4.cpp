// VX-PS4, the program after the optimizer: the raw solution list, screen 3,
// and back to the session (or the utility menu, or the end of a batch chain).
// Its steps, in order, are run_after_optimizer_steps (listing/after_optimizer.h),
// which a batch chain in one process calls too.
#include "common/program.h"
#include "listing/after_optimizer.h"

int main(int argc, char** argv) { return vx::run_program("VX-PS4", argc, argv, vx::run_after_optimizer_steps); }
