// VX-MENU, the dispatcher: the program the planner starts.
#include "common/program.h"
#include "dispatcher/dispatcher.h"

namespace {

void dispatcher_steps() {
    using namespace vx;
    set_start_constants();     // 1. start constants and the tutorial table
    probe_service();           // 2. the screen service, or "not ACTIVATED"
    set_home_path();           // 3. home_path from home_drive
    bind_service();            // 4. the binding, or "bad INSTALL"
    load_environment();        // 5. VX-ENV.CON, or "not FOUND"
    trap_errors_silently();    // 6. from here a run-time error ends us silently
    check_tune_file();         // 7. the tune file on the home drive
    if (restore_return_trip())  // 8. a valid swap file: a return trip
        complete_return_trip();  // 9. screens back, hand over at once
    full_start();              // 10. title screen, system texts, keyboard screens
    run_plan_menu();           // normal mode: the plan menu
}

}  // namespace

int main(int argc, char** argv) { return vx::run_program("VX-MENU", argc, argv, dispatcher_steps); }
