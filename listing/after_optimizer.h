// VX-PS4's run: its steps in order, as its program runs them and as a batch
// chain in one process calls them.
#pragma once

namespace vx {

void run_after_optimizer_steps();

}  // namespace vx
