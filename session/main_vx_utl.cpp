// VX-UTL, the utility program: generation outside a session, and the end of the system.
#include "common/batch_end.h"
#include "common/program.h"
#include "session/session.h"
#include "session/standin.h"
#include "session/utility.h"

namespace {

void utility_steps() {
    using namespace vx;
    if (batch_chain()) end_batch_chain();  // vx solve: the chain ends here, its record in VX.END
    print_hand_over_line();       // headless: the codes received, on standard output
    bind_session();              // 1. the screen service of the chain (not reached through the dispatcher: end)
    take_utility_hand_over();    // 2. a full start, a generation's end, an abort, or back from the editor
    for (;;) {
        show_utility_menu();     // 3. screen 1: the plan, the scenario, the keys
        switch (utility_key_loop()) {  // 4. the planner's keys
            case UtilityChoice::generate:
                generate_scenario();   //    VX-GEN, or the reason it cannot run
                break;
            case UtilityChoice::edit:
                edit_utility_scenario();  // the return trip through the editor (hands over)
                break;
            case UtilityChoice::end:
                end_system();          //    the closing CONTINUE.BAT (the system ends)
                break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) { return vx::run_program("VX-UTL", argc, argv, utility_steps); }
