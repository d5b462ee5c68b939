// VX-OPT, the optimizer: started by VX-GEN, hands over to VX-PS4.
#include "common/program.h"
#include "optimizer/optimizer.h"

namespace {

void optimizer_steps() {
    using namespace vx;
    if (!started_by_dispatcher()) return;  // 1. not in the dispatcher's chain: back to the system
    start_optimizer_services();            // 2. keys, clock, error trap
    set_fixed_values();                    // 3. fixed values, epsilon in the shared state
    open_matrix_store();                   // 4. the tableau, or "INTERNAL ERROR"
    open_solution_file();                  // 5. VX.DTA for appending
    derive_run_flags();                    // 6. method, raw list, colours
    choose_objective();                    // 7. the objective row, with the dialog when needed
    prepare_tableau();                     // 8. bounds, slacks, artificials, capacities
    open_trace();                          // 9. VX.SC3 and the trace heading
    solve();                               // 10. the method and the write-back
    close_and_delete_store();              // 11. VX.MAT closed and deleted
    finish_run();                          // 12. outcome, final message, VX-PS4
}

}  // namespace

int main(int argc, char** argv) { return vx::run_program("VX-OPT", argc, argv, optimizer_steps); }
