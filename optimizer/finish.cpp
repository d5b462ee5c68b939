// Finish run: the outcome the planner is told, the final message centred on
// row 1 of screen 1, and the hand-off to VX-PS4.
//
//   solver outcome 3, no row counted     -> OPTIMAL ("O K A Y")
//   solver outcome 1 (phase 1 or the dual
//     method found no feasible plan)     -> INFEASIBLE ("WARNING"), whatever
//                                           the count of rows
#include <string>

#include "common/file_set.h"
#include "common/numforms.h"
#include "common/program.h"
#include "optimizer/optimizer.h"
#include "optimizer/texts.h"
#include "platform/files.h"
#include "platform/speaker.h"
#include "screen/screen.h"

namespace vx {

namespace {

constexpr double FINAL_TONE = 50;
constexpr double FINAL_TONE_TICKS = 1;
constexpr size_t SCREEN_WIDTH = 80;

}  // namespace

std::string final_message_line(std::string_view message) {
    const int lead = 40 - static_cast<int>(message.size()) / 2;
    std::string line(static_cast<size_t>(lead > 0 ? lead : 0), ' ');
    line += message;
    return pad_cut(line, SCREEN_WIDTH);
}

std::string final_message() {
    if (opt.outcome == OUTCOME_INFEASIBLE) return std::string(FINAL_INFEASIBLE);
    std::string text(FINAL_OPTIMAL);
    if (opt.raw_list_flag > 0) text += FINAL_SEE_SCREEN_3;
    return text;
}

void decide_outcome() {
    const bool infeasible = opt.outcome == OUTCOME_INFEASIBLE || run.infeasible_row_count > 0;
    opt.outcome = infeasible ? OUTCOME_INFEASIBLE : OUTCOME_OPTIMAL;
    opt.shown_objective = -run.value_table[static_cast<size_t>(run.objective_row)];
    opt.phase = 2;
    refresh_figures();
    if (run.infeasible_row_count != 0 || opt.raw_list_flag != 0) {
        opt.raw_list_flag = 1;
        write_raw_solution_heading();
    }
    if (run.trace_flags != 0 || opt.raw_list_flag != 0) close_and_attach_report();
}

void finish_run() {
    decide_outcome();
    screen_show(1);
    screen_write(1, 1, 1, run.border_attr, final_message_line(final_message()));
    play_tone(FINAL_TONE, FINAL_TONE_TICKS);
    close_all_files();
    start_program(PROGRAM_PS4);
}

}  // namespace vx
