// VX-STR, the session program: the chosen plan's scenarios at the terminal.
#include "common/batch_end.h"
#include "common/program.h"
#include "session/session.h"
#include "session/standin.h"

namespace {

void session_steps() {
    using namespace vx;
    if (batch_chain()) end_batch_chain();  // vx solve: the chain ends here, its record in VX.END
    print_hand_over_line();       // headless: the codes received, on standard output
    bind_session();        // 1. the screen service of the chain (not reached through the dispatcher: end)
    take_hand_over();      // 2. a new session, a run's outcome, an abort, or back from the editor
    for (;;) {
        show_session();    // 3. screen 1: the plan, its scenarios, the outcomes, the keys
        int scenario = 0;
        switch (session_key_loop(scenario)) {  // 4. the planner's keys
            case SessionChoice::optimize:
                optimize_scenario(scenario);   //    VX-GEN, or the reason it cannot run
                break;
            case SessionChoice::edit:
                edit_scenario();               //    the return trip through the editor (hands over)
                break;
            case SessionChoice::leave:
                leave_session();               //    back to the plan menu (hands over)
                break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) { return vx::run_program("VX-STR", argc, argv, session_steps); }
