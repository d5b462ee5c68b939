// VX-UTL, the utility program: the utility menu, the generation of a plan's
// scenario with the tableau report in screen 4 (no optimization), the edit of
// a scenario's data file through the return trip, and the end of the system.
//
//   hand-over ──bind_session, take_utility_hand_over──► what it says:
//       handoff_code 0                 a full start of the dispatcher in utility mode
//       handoff_code 6, handoff_arg 8  back from a return trip (the editor)
//       handoff_code 6, other arg      back after an abort of the generator
//       HANDOFF_SCENARIO_RUN           back from the generator: the tableau in screen 4
//   ──show_utility_menu──► screen 1: the plan, the scenario, the keys
//   ──utility_key_loop──►
//       Alt-1..Alt-9  the plan of that slot;  1..9  the scenario
//       Alt-G         generate_scenario ──start_program──► VX-GEN (session_mode 0)
//       Alt-E         edit through the return trip (VX-MENU /0 restores it)
//       Alt-0         the end of the system: the closing CONTINUE.BAT
#pragma once

#include <string_view>

namespace vx {

inline constexpr std::string_view UTILITY_PROMPT = " ..UTILITY select:";

void take_utility_hand_over();
void show_utility_menu();
enum class UtilityChoice { generate, edit, end };
UtilityChoice utility_key_loop();
void generate_scenario();  // returns only when the scenario cannot be generated
[[noreturn]] void edit_utility_scenario();
[[noreturn]] void end_system();

}  // namespace vx
