// VX-PS4, the program after the optimizer: the raw solution list, screen 3,
// and back to the session (or the utility menu, or the end of a batch chain).
#include "common/program.h"
#include "listing/solution_list.h"

namespace {

void after_optimizer_steps() {
    using namespace vx;
    check_chain_start();        // 1. not started through the chain: end
    bind_solution_screens();             // 2. the screen service
    write_raw_solution_list();  // 3. under the optimizer's heading in VX.SC3
    show_solution_screen();     // 4. screen 3
    hand_back();                // 5. VX-STR, VX-UTL, or the end of a batch chain
}

}  // namespace

int main(int argc, char** argv) { return vx::run_program("VX-PS4", argc, argv, after_optimizer_steps); }
