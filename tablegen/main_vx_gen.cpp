// VX-GEN, the tableau generator: one scenario becomes the tableau, the plan
// files and the report, and the optimizer (or the utility menu) takes over.
#include "common/program.h"
#include "tablegen/generator.h"

namespace {

void generator_steps() {
    using namespace vx;
    check_start_guard();             // 1. not started through the dispatcher: end
    start_generator_services();      // 2. keys, clock, error trap, store overflow
    set_run_flags();                 // 3. epsilon, the report flag
    blank_frame_line();              // 4.
    sort_names();                    // 5. rows, then columns
    write_name_list_step();          // 6. scenarios: VX.LST
    show_pass_2();                   // 7. "TABLEAU-GEN. PASS 2"
    set_up_plan();                   // 8. create the master plan, or merge it
    show_counts();                   // 9. equations and variables
    set_demand_supply_flag();        // 10. option bit 32
    check_matrix_size();             // 11. "PROBLEM too LARGE" (MATRIX)
    estimate_time();                 // 12. countdown
    open_report();                   // 13. VX.SC4
    find_objective_row();            // 14.
    create_store();                  // 15. VX.MAT
    load_master_matrix();            // 16. scenarios: the master's .MT
    read_data_file();                // 17. VX.DTA, record by record
    check_data();                    // 18. names not found, no coefficient
    write_plan();                    // 19. .ML and the first VX.DTA records
    write_plan_matrix();             // 20. "(Creating  NEW matrix)", .MT
    write_objective_and_transfer();  // 21. objective records, price transfer
    write_active_matrix();           // 22. VX.MTC
    write_report();                  // 23. the report's sections
    close_store();                   // 24. VX.MAT closed
    show_report();                   // 25. screen 4
    hand_over();                     // 26. VX-OPT, or VX-UTL from the utility menu
}

}  // namespace

int main(int argc, char** argv) { return vx::run_program("VX-GEN", argc, argv, generator_steps); }
