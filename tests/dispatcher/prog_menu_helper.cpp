// A helper of the dispatcher's end-to-end tests.
//
//   copied as VX-STR or VX-UTL into an installation: receives the hand-off
//       and prints the fields the dispatcher left for it, on one line
//   prog_menu_helper save-swap MODE: leaves a swap file VX.SWP as a program
//       of the suite does before a return trip (session_mode MODE), with
//       screen 3 showing VX.SC3 from line 23 (locked) and screen 4 a file
//       that is gone
//   prog_menu_helper start-menu: screen 3 shows VX.SC3 from line 23, then
//       the helper hands over to VX-MENU as a program of the session would
#include <cstdio>
#include <string>

#include "common/program.h"
#include "common/runstate.h"
#include "common/swap.h"
#include "platform/files.h"
#include "screen/screen.h"

namespace {

std::string g_mode;
std::string g_arg;

void print_record() {
    using vx::run;
    std::printf("%s: handoff_code=%d handoff_arg=%d return_flag=%d session_mode=%d plan_number=%d "
                "scenario_number=%d plan_db_file=%s master_plan_name=%s scenario_name=%s names_carried=%d "
                "screen_line1=%d tutorial_on=%d key_code=%d swap_word=%d\n",
                g_mode.c_str(), run.handoff_code, run.handoff_arg, run.return_flag, run.session_mode,
                run.plan_number, run.scenario_number, run.plan_db_file.c_str(), run.master_plan_name.c_str(),
                run.scenario_name.c_str(), run.names_carried, run.screen_line[1], run.tutorial_on, run.key_code,
                run.swap_word);
}

void bind_and_write_report() {
    using vx::run;
    run.home_drive = 2;
    run.home_path = "C:\\";
    run.screen_count = 8;
    int16_t result = 1;
    vx::service_bind(2, result);
    if (result != 0) {
        std::fprintf(stderr, "prog_menu_helper: no service drive\n");
        vx::end_program(3);
    }
    vx::TextWriter report;
    report.create("C:\\VX.SC3");
    for (int i = 1; i <= 60; ++i) report.write_line("report line " + std::to_string(i));
    report.close();
    vx::screen_load_file(3, "C:\\VX.SC3");
    vx::screen_goto_line(3, 23, result);
}

void steps() {
    using vx::run;
    if (g_mode == "save-swap") {
        bind_and_write_report();
        run.session_mode = static_cast<int16_t>(std::stoi(g_arg));
        run.screen_file[3] = "C:\\VX.SC3";
        run.screen_line[3] = -23;
        run.screen_file[4] = "C:\\GONE.TXT";
        run.screen_line[4] = 5;
        run.screen_file[10] = std::string(64, 'x');
        run.plan_number = 7;
        run.scenario_number = 3;
        run.key_code = 4;
        run.handoff_code = 42;
        run.handoff_arg = 5;
        run.swap_word = 11;
        run.names_carried = -1;
        vx::save_swap();
        return;
    }
    if (g_mode == "start-menu") {
        bind_and_write_report();
        run.screen_file[3] = "C:\\VX.SC3";
        run.screen_line[3] = 23;
        vx::start_program("VX-MENU");
    }
    print_record();
}

}  // namespace

int main(int argc, char** argv) {
    std::string self = argv[0];
    self = self.substr(self.find_last_of('/') == std::string::npos ? 0 : self.find_last_of('/') + 1);
    if (self.rfind("VX-", 0) == 0) {
        g_mode = self;
    } else {
        g_mode = argc > 1 ? argv[1] : "";
        g_arg = argc > 2 ? argv[2] : "0";
    }
    return vx::run_program(self, argc, argv, steps);
}
