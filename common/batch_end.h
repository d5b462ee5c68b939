// The end of a batch chain. `vx solve` runs the suite's programs without a
// planner: it starts VX-GEN with handoff_arg = HANDOFF_ARG_BATCH (a code that
// no program of the chain sets or changes: the generator, the optimizer and
// the abort path leave handoff_arg as they find it). The program where the
// chain would go back to the session or the utility menu (VX-PS4 after the
// optimizer; VX-STR or VX-UTL after an abort or after a generation from the
// utility menu) sees the code and ends the chain instead: it leaves the run
// record in VX.END (the hand-off file's layout, common/handoff.h) in
// home_path and ends, so that `vx solve` reads the outcome from it.
#pragma once

namespace vx {

// True when the chain runs in batch.
bool batch_chain();

// Writes the run record to home_path + VX.END and ends the program (exit
// status 0). Never returns.
[[noreturn]] void end_batch_chain();

}  // namespace vx
