// The return trip through the command processor, for the planner's editor:
//
//   session or utility program: save_swap, CONTINUE.BAT =
//       EDIT <the data file>          the command processor starts the editor
//       VX-MENU  (or VX-MENU /0)      then the dispatcher again
//   and the program ends. The dispatcher restores the swap file, deletes
//   CONTINUE.BAT and hands over at once: to VX-STR with return_flag 1, or to
//   VX-UTL with handoff_code 6 and handoff_arg 8.
#include "common/file_set.h"
#include "common/program.h"
#include "common/runstate.h"
#include "common/swap.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "session/session.h"

namespace vx {

namespace {

constexpr std::string_view EDIT_COMMAND = "EDIT ";
constexpr std::string_view UTILITY_ARGUMENT = " /0";

}  // namespace

std::vector<std::string> return_trip_lines(const std::string& dos_file, bool utility_mode) {
    return {std::string(EDIT_COMMAND) + dos_file,
            std::string(PROGRAM_MENU) + (utility_mode ? std::string(UTILITY_ARGUMENT) : std::string())};
}

void create_scenario_file(const std::string& dos_file, int scenario) {
    TextWriter out;
    out.create(dos_file);
    out.write_line("; scenario " + std::to_string(scenario) + " of plan " + std::to_string(run.plan_number) +
                   ": data records applied over the master plan " + run.master_plan_name);
    out.write_line("; flag,kind,key,...   as in the DATA section of " + run.plan_db_file);
    out.close();
}

void return_trip_to_edit(const std::string& dos_file, bool utility_mode) {
    run.names_carried = -1;
    run.saved_name_count = 0;
    save_swap();
    TextWriter batch;
    batch.create(FILE_CONTINUE);
    for (const std::string& line : return_trip_lines(dos_file, utility_mode)) batch.write_line(line);
    batch.close();
    end_program(0);
}

void start_next(std::string_view program) {
    try {
        start_program(program);
    } catch (const RuntimeError& e) {
        session_message = std::string(program) + " cannot be started (run-time error " + std::to_string(e.number) + ")";
    }
}

}  // namespace vx
