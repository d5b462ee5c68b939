// Problem load and objective selection: from the start guard to the chosen
// objective row, and the optimizer's one abort path.
#include <algorithm>
#include <cctype>
#include <string>

#include "common/file_set.h"
#include "matrix/matrix.h"
#include "optimizer/optimizer.h"
#include "optimizer/texts.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "screen/screen.h"
#include "services/services.h"

namespace vx {

OptimizerState opt;

namespace {

constexpr int16_t DIALOG_HEADING_ROW = 14;
constexpr int16_t DIALOG_QUESTION_ROW = 15;
constexpr int16_t DIALOG_COLUMN = 5;
constexpr int16_t DIALOG_ENTRY_COLUMN = 40;
constexpr size_t DIALOG_ENTRY_LENGTH = 40;
constexpr int DIALOG_PASSES = 3;
constexpr double DIALOG_TONE = 50;
constexpr double DIALOG_TONE_TICKS = 2;
constexpr int16_t DIALOG_SCREEN_INDEX = 3;

void abort_procedure(std::string_view message) { abort_run(message); }

OptimizerAbortAction g_abort_action = abort_procedure;

// An overflow of the matrix store during the method: the store changed
// nothing; the run ends, never pivoting on a tableau that lost an entry.
void matrix_overflowed_action() { optimizer_abort(MATRIX_OVERFLOW_MESSAGE); }

// The shape the generator left must hold together (counts the name table
// holds, the column bounds after the row limits, room in the store for the
// columns), or nothing below may index the tables.
bool model_shape_fits() {
    const int m = run.row_count;
    const int n = run.col_count;
    if (m < 0 || n < 0 || m + n > NAME_LIMIT || 2 * m + 2 * n > VALUE_LIMIT) return false;
    if (run.col_bound_base != 2 * m || run.basis_base < 0) return false;
    if (run.name_top - m <= n || run.name_top > NAME_LIMIT + 1) return false;
    return run.col_capacity >= n + 2 && run.col_capacity < 32767 / 3;
}

// A shape that holds together may still need more of the code table than
// it has: the row and column types, then from basis_base the basis list
// (m entries) and the columns' states (n). That is the table overflow the
// capacity step reports (its code 2, "NUMBERs"), found here before the
// tables are indexed.
bool code_table_holds() {
    const int m = run.row_count;
    const int n = run.col_count;
    return 2 * m + n <= CODE_LIMIT && run.basis_base + std::max(m, n) <= CODE_LIMIT;
}

bool is_objective_row(int i) { return row_type(i) == ROW_MAXIMIZE || row_type(i) == ROW_MINIMIZE; }

// Asks for row i in the dialog; true when the planner chose it.
bool ask_for_row(int i) {
    const int16_t attr = run.screen_colour[DIALOG_SCREEN_INDEX];
    const int16_t highlight = run.screen_highlight[DIALOG_SCREEN_INDEX];
    screen_write_marked(1, DIALOG_QUESTION_ROW, DIALOG_COLUMN, highlight, attr, objective_question(row_name(i)));
    run.current_screen = 1;
    screen_show(1);
    play_tone(DIALOG_TONE, DIALOG_TONE_TICKS);
    const std::string entry = line_input(DIALOG_QUESTION_ROW, DIALOG_ENTRY_COLUMN, static_cast<uint8_t>(highlight),
                                         DIALOG_ENTRY_LENGTH);
    screen_write(1, DIALOG_QUESTION_ROW, DIALOG_ENTRY_COLUMN, highlight, entry);
    return objective_answer_accepted(entry);
}

// The dialog's colours: the border from the background of screen 1's colour
// (foreground and background are the attributes the dialog's texts carry).
void set_dialog_colours() { console_set_border(static_cast<uint8_t>(run.screen_colour[1] / 16)); }

int16_t objective_dialog() {
    draw_box_frame();
    set_dialog_colours();
    screen_write_marked(1, DIALOG_HEADING_ROW, DIALOG_COLUMN, run.screen_highlight[DIALOG_SCREEN_INDEX],
                        run.screen_colour[DIALOG_SCREEN_INDEX], DIALOG_HEADING);
    for (int pass = 1; pass <= DIALOG_PASSES; ++pass) {
        for (int i = 1; i <= opt.m; ++i) {
            check_point();
            if (is_objective_row(i) && ask_for_row(i)) return static_cast<int16_t>(i);
        }
    }
    optimizer_abort(ABORT_NO_OBJECTIVE);
}

}  // namespace

void set_optimizer_abort_action(OptimizerAbortAction action) {
    g_abort_action = action != nullptr ? action : abort_procedure;
}

void optimizer_abort(std::string_view message) {
    matrix_close();
    g_abort_action(message);
    abort_run(message);  // not reached: the action never returns
}

bool objective_answer_accepted(std::string_view entry) {
    if (entry.empty()) return false;
    if (DIALOG_ACCEPTED.find(entry) != std::string_view::npos) return true;
    // also any spelling of a beginning of "YES": "Yes", "yES", " ye "
    const size_t first = entry.find_first_not_of(' ');
    if (first == std::string_view::npos) return false;
    const size_t last = entry.find_last_not_of(' ');
    std::string word(entry.substr(first, last - first + 1));
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return DIALOG_YES.starts_with(word);
}

std::string objective_question(std::string_view name) {
    std::string text = std::string(DIALOG_QUESTION_START) + std::string(NAME_FIELD, ' ') +
                       std::string(DIALOG_QUESTION_END);
    text.replace(DIALOG_NAME_AT, std::min(name.size(), NAME_FIELD), name.substr(0, NAME_FIELD));
    return text;
}

bool started_by_dispatcher() { return run.home_drive != 0; }

void start_optimizer_services() { start_services(); }

void set_fixed_values() {
    opt = OptimizerState{};
    run.epsilon = EPSILON_VALUE;
    matrix_set_overflow_action(matrix_overflowed_action);
}

void open_matrix_store() {
    check_point();
    int16_t status = 0;
    if (!model_shape_fits()) optimizer_abort(ABORT_INTERNAL_ERROR);
    if (!code_table_holds()) optimizer_abort(std::string(ABORT_TOO_LARGE) + std::string(TOO_LARGE_NUMBERS));
    opt.m = run.row_count;
    opt.n = run.col_count;
    opt.cost_row = static_cast<int16_t>(opt.m + 1);
    opt.work_table.assign(static_cast<size_t>(3 * run.col_capacity + 2 * opt.m + 1), 0);
    const int16_t last_row = opt.cost_row;
    matrix_open(run.home_drive, run.home_path + std::string(FILE_MATRIX_STORE), PIVOT_ZERO, last_row,
                run.col_capacity, status);
    if (status > 0) optimizer_abort(ABORT_INTERNAL_ERROR);
    // A store that holds nothing for a model with rows and columns is no
    // tableau the generator left (VX.MAT missing, or of another shape): no
    // plan may be made of it.
    if (matrix_entry_count() == 0 && opt.m > 0 && opt.n > 0) optimizer_abort(ABORT_INTERNAL_ERROR);
}

void open_solution_file() { opt.solution.append(run.home_path + std::string(FILE_DATA)); }

void derive_run_flags() {
    opt.method = (run.objective_mode % 4 == 2 || run.objective_mode % 4 == 3) ? METHOD_DUAL : METHOD_PRIMAL;
    opt.raw_list_flag = static_cast<int16_t>(run.option_bits & 8);
    if (run.session_mode == 0) opt.raw_list_flag = 1;
    opt.foreground = static_cast<int16_t>(run.screen_highlight[3] & 15);
    opt.background = static_cast<int16_t>(run.screen_highlight[3] / 16);
}

void choose_objective() {
    check_point();
    int found = 0;
    int16_t last = 0;
    for (int i = 1; i <= opt.m; ++i) {
        if (is_objective_row(i)) {
            ++found;
            last = static_cast<int16_t>(i);
        }
    }
    run.objective_row = found == 1 ? last : objective_dialog();
    opt.objective_sign = row_type(run.objective_row) == ROW_MINIMIZE ? -1.0 : 1.0;
    opt.objective_name = row_name(run.objective_row);
}

void open_trace() {
    check_point();
    if (run.trace_flags != 0) write_trace_heading();
}

void close_and_delete_store() {
    // The file goes: what the pivots left in memory need not be written first.
    matrix_discard();
    delete_if_present(run.home_path + std::string(FILE_MATRIX_STORE));
    if (run.trace_flags != 0) write_form_feed();
}

}  // namespace vx
