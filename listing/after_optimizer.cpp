#include "listing/after_optimizer.h"

#include "listing/solution_list.h"
#include "platform/phase_clock.h"

namespace vx {

void run_after_optimizer_steps() {
    check_chain_start();        // 1. not started through the chain: end
    bind_solution_screens();    // 2. the screen service
    write_raw_solution_list();  // 3. under the optimizer's heading in VX.SC3
    phase_mark("write_raw_solution_list");
    show_solution_screen();     // 4. screen 3
    phase_mark("show_solution_screen");
    hand_back();                // 5. VX-STR, VX-UTL, or the end of a batch chain
}

}  // namespace vx
