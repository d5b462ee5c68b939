// The shared run record: the one memory that crosses from one program of the
// suite to the next (see handoff.h). Every program declares the same record
// with the same field order and types; the comment beside each field gives
// its meaning and value codes.
//
// Field order is the hand-off order: for_each_field() walks the fields in
// declaration order, and the hand-off file and `vx dump` go through it.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>

#include "common/start_constants.h"

namespace vx {

template <class T, size_t N>
using Table = std::array<T, N>;

struct RunState {
    int16_t display_kind = 0;        // 1 = monochrome adapter, 2 = colour adapter
    int16_t home_drive = 0;          // drive of the screen service: 2 = C:, 3 = D:, 4 = E:; 0 = not started through the dispatcher
    int16_t screen_count = 0;        // screens the service offers (1 to 8 used)
    int16_t service_capacity = 0;    // capacity figure: a matrix of at most capacity x 1000 cells
    int16_t fast_row_ops = 0;        // > 0: the optimizer uses the store's row operations
    int16_t service_value_5 = 0;     // further service figure; kept, not used
    int16_t service_value_6 = 0;     // further service figure; kept, not used
    std::string plan_db_file;        // "P" + four-digit plan + ".DBS"
    int16_t plan_number = 0;         // current plan; file names use its last four digits
    int16_t scenario_number = 0;     // current scenario; 1 = the master plan
    std::string master_plan_name;    // "P" + four-digit plan + "-01"
    std::string scenario_name;       // "P" + four-digit plan + "-" + two-digit scenario
    int16_t tutorial_on = 0;         // 1 = tutorial texts in screens 1 to 4, 0 = off
    std::string data_path;           // plan data, plan table, session files; ends in a backslash
    std::string second_path;         // carried for the outside programs
    std::string third_path;          // carried for the outside programs
    std::string system_path;         // system texts: tutorials, menus, keyboard layout, tunes
    std::string home_path;           // root of home_drive, e.g. C:\ ; every work file lives here
    Table<uint8_t, 4> reserved_19{};   // the outside programs'; carried unchanged
    Table<int16_t, 11> screen_colour{};      // colour attribute of screen k (low nibble fg, high nibble bg)
    Table<int16_t, 11> screen_highlight{};   // highlight attribute of screen k
    Table<int16_t, 11> screen_line{};        // 0 = no text file; n > 0 = shown from line n; -n = from line n and locked
    Table<std::string, 11> screen_file;      // file shown in screen k (1 to 8); [10] = 64-character text of the swap file
    Table<int16_t, 11> screen_line_saved{};  // copy of screen_line while tutorials occupy the screens
    Table<int16_t, 11> plan_slot{};          // plan numbers of Alt-1 .. Alt-9 (slots 1 to 9); 0 = no plan; slot 10 never selected
    int16_t main_colour = 0;         // copy of screen_colour[1]
    int16_t main_highlight = 0;      // copy of screen_highlight[1]
    int16_t palette_high = 0;        // high byte of the colour record's first word
    int16_t palette_low = 0;         // low byte of that word
    int16_t session_mode = 0;        // 0 = utility menu; 1 to 9 = application session; -1 = no plan table and no session file
    int16_t key_code = 0;            // last extended key of the dispatcher; after Alt-digit the slot 1 to 10
    int16_t status = 0;              // result of the last step: 0 = success, > 0 = failure
    int16_t reserved_33 = 0;         // not used; carried unchanged
    int16_t swap_word = 0;           // saved and restored with the swap file only
    int16_t tutorial_page = 0;       // 0 or 1: F9 toggle of screen 1 and its second page
    int16_t reserved_36 = 0;         // not used; carried unchanged
    int16_t handoff_arg = 0;         // argument for the next program
    std::string work_file;           // scratch file name handed from one step to the next
    int16_t handoff_code = 0;        // request code for the next program (99 new session, 6 utility menu)
    int16_t tune_state = 0;          // -1 = no tune file, 0 = present but not open, 1 = open
    int16_t tune_record = 0;         // 0 = tunes off; otherwise the next tune record to play
    float countdown = 0;             // estimated seconds of optimization still to run
    int16_t clock_enabled = 0;       // 1 = the once-a-second clock display runs
    float time_per_cell = 0;         // seconds of optimization per matrix cell
    int16_t option_word_10 = 0;      // environment option carried for the outside programs
    std::string option_text;         // environment option (up to 20 characters) for the outside programs
    float option_value_3 = 0;        // environment option carried for the outside programs
    float report_zero_threshold = 0; // |value| at or below it is written as 0 in the solution records
    float epsilon = 0;               // 1.192093E-07, set by the generator and the optimizer
    int16_t objective_mode = 0;      // odd = minimize, even = maximize; MOD 4 >= 2 selects the dual method
    int16_t iteration_count = 0;     // simplex iterations
    int16_t trace_interval = 0;      // iterations between screen refreshes and trace blocks
    int16_t trace_flags = 0;         // 0 = no trace; 1 = pivot messages and basis; 2 = primal and dual lists
    std::string objective_label;     // " max: " or " min: " + six-character objective row name
    int16_t objective_row = 0;       // row chosen as the objective
    float objective_value = 0;       // final objective value, sign-corrected
    int16_t infeasible_row_count = 0;  // rows found infeasible after phase 1; > 0 = infeasible
    int16_t option_bits = 0;         // 8 = raw-solution heading, 4 = tableau report, 32 = a demand/supply row exists
    int16_t saved_name_count = 0;    // leading entries of code_table and name_table the swap file carries
    int16_t swap_word_2 = 0;         // saved and restored with the swap file only
    int16_t swap_word_3 = 0;         // saved and restored with the swap file only
    int16_t names_carried = 0;       // -1 = no list entries carried through the swap file
    int16_t reserved_63 = 0;         // not used; carried unchanged
    int16_t current_screen = 0;      // screen that has the keyboard (1 to 8)
    int16_t reserved_65 = 0;         // not used; carried unchanged
    int16_t return_flag = 0;         // 1 = back from a return trip; 99 = back after an abort
    int16_t text_fg = 0;             // main_colour AND 15
    int16_t text_bg = 0;             // main_colour \ 16
    int16_t border_attr = 0;         // frame attribute from the colour record
    int16_t master_row_count = 0;    // equations of the master plan (0 while it is generated)
    int16_t master_col_count = 0;    // variables of the master plan
    int16_t master_third_count = 0;  // highest column of the master plan with a column type
    int16_t row_count = 0;           // m, equations of the current model
    int16_t col_count = 0;           // n, structural variables of the current model
    int16_t col_capacity = 0;        // column capacity given to the matrix store
    int16_t name_capacity = 0;       // 800 once the dispatcher has initialised the record
    int16_t name_top = 0;            // 801; row i is named name_table[name_top - i]
    int16_t col_bound_base = 0;      // offset of the column bounds in value_table (2 x row_count)
    int16_t col_type_base = 0;       // offset of the column types in code_table (row_count)
    int16_t basis_base = 0;          // offset of the basis list in code_table (col_type_base + col_count)
    Table<std::string, NAME_LIMIT + 1> name_table;   // columns upward from 1, rows downward from 800; [0] = "..none.."
    Table<int16_t, CODE_LIMIT + 1> code_table{};     // row types, column types, basis list / column status
    Table<float, VALUE_LIMIT + 1> value_table{};     // row limits (2i-1, 2i), then column bounds
    Table<uint8_t, 10> reserved_84{};                // not used; carried unchanged
};

// The process-wide record that every module of a program reads and writes.
extern RunState run;

// The model tables of a run record, by row i and column j: one definition
// for every program that reads them (the generator, the optimizer, the
// program after it and the import alike).
//   name_table   column j at j, row i at name_top - i
//   code_table   row i's type at i, column j's type at col_type_base + j,
//                from basis_base + 1 on the basis list (row i's basic column
//                at basis_base + i, while the optimizer runs) and then the
//                column status (column j's at basis_base + j, after it)
//   value_table  row i's limits at 2i - 1 and 2i, column j's bounds at
//                col_bound_base + 2j - 1 and col_bound_base + 2j
// Each accessor takes the record (const or not) or, without one, means the
// process's record `run`.
template <class State>
concept RunRecord = std::same_as<std::remove_const_t<State>, RunState>;

template <RunRecord State> auto& row_name(State& s, int i) { return s.name_table[static_cast<size_t>(s.name_top - i)]; }
template <RunRecord State> auto& column_name(State& s, int j) { return s.name_table[static_cast<size_t>(j)]; }
template <RunRecord State> auto& row_type(State& s, int i) { return s.code_table[static_cast<size_t>(i)]; }
template <RunRecord State> auto& row_lower(State& s, int i) { return s.value_table[static_cast<size_t>(2 * i - 1)]; }
template <RunRecord State> auto& row_upper(State& s, int i) { return s.value_table[static_cast<size_t>(2 * i)]; }
template <RunRecord State> auto& column_type(State& s, int j) {
    return s.code_table[static_cast<size_t>(s.col_type_base + j)];
}
template <RunRecord State> auto& column_lower(State& s, int j) {
    return s.value_table[static_cast<size_t>(s.col_bound_base + 2 * j - 1)];
}
template <RunRecord State> auto& column_upper(State& s, int j) {
    return s.value_table[static_cast<size_t>(s.col_bound_base + 2 * j)];
}
template <RunRecord State> auto& basis_list(State& s, int i) { return s.code_table[static_cast<size_t>(s.basis_base + i)]; }
template <RunRecord State> auto& column_status(State& s, int j) {
    return s.code_table[static_cast<size_t>(s.basis_base + j)];
}

inline std::string& row_name(int i) { return row_name(run, i); }
inline std::string& column_name(int j) { return column_name(run, j); }
inline int16_t& row_type(int i) { return row_type(run, i); }
inline float& row_lower(int i) { return row_lower(run, i); }
inline float& row_upper(int i) { return row_upper(run, i); }
inline int16_t& column_type(int j) { return column_type(run, j); }
inline float& column_lower(int j) { return column_lower(run, j); }
inline float& column_upper(int j) { return column_upper(run, j); }
inline int16_t& basis_list(int i) { return basis_list(run, i); }       // while the optimizer runs
inline int16_t& column_status(int j) { return column_status(run, j); } // after it: STATUS_AT_LOWER .. (common/codes.h)

// Walks every field in declaration order: v(name, field).
template <class State, class Visitor>
void for_each_field(State& s, Visitor&& v) {
    v("display_kind", s.display_kind);
    v("home_drive", s.home_drive);
    v("screen_count", s.screen_count);
    v("service_capacity", s.service_capacity);
    v("fast_row_ops", s.fast_row_ops);
    v("service_value_5", s.service_value_5);
    v("service_value_6", s.service_value_6);
    v("plan_db_file", s.plan_db_file);
    v("plan_number", s.plan_number);
    v("scenario_number", s.scenario_number);
    v("master_plan_name", s.master_plan_name);
    v("scenario_name", s.scenario_name);
    v("tutorial_on", s.tutorial_on);
    v("data_path", s.data_path);
    v("second_path", s.second_path);
    v("third_path", s.third_path);
    v("system_path", s.system_path);
    v("home_path", s.home_path);
    v("reserved_19", s.reserved_19);
    v("screen_colour", s.screen_colour);
    v("screen_highlight", s.screen_highlight);
    v("screen_line", s.screen_line);
    v("screen_file", s.screen_file);
    v("screen_line_saved", s.screen_line_saved);
    v("plan_slot", s.plan_slot);
    v("main_colour", s.main_colour);
    v("main_highlight", s.main_highlight);
    v("palette_high", s.palette_high);
    v("palette_low", s.palette_low);
    v("session_mode", s.session_mode);
    v("key_code", s.key_code);
    v("status", s.status);
    v("reserved_33", s.reserved_33);
    v("swap_word", s.swap_word);
    v("tutorial_page", s.tutorial_page);
    v("reserved_36", s.reserved_36);
    v("handoff_arg", s.handoff_arg);
    v("work_file", s.work_file);
    v("handoff_code", s.handoff_code);
    v("tune_state", s.tune_state);
    v("tune_record", s.tune_record);
    v("countdown", s.countdown);
    v("clock_enabled", s.clock_enabled);
    v("time_per_cell", s.time_per_cell);
    v("option_word_10", s.option_word_10);
    v("option_text", s.option_text);
    v("option_value_3", s.option_value_3);
    v("report_zero_threshold", s.report_zero_threshold);
    v("epsilon", s.epsilon);
    v("objective_mode", s.objective_mode);
    v("iteration_count", s.iteration_count);
    v("trace_interval", s.trace_interval);
    v("trace_flags", s.trace_flags);
    v("objective_label", s.objective_label);
    v("objective_row", s.objective_row);
    v("objective_value", s.objective_value);
    v("infeasible_row_count", s.infeasible_row_count);
    v("option_bits", s.option_bits);
    v("saved_name_count", s.saved_name_count);
    v("swap_word_2", s.swap_word_2);
    v("swap_word_3", s.swap_word_3);
    v("names_carried", s.names_carried);
    v("reserved_63", s.reserved_63);
    v("current_screen", s.current_screen);
    v("reserved_65", s.reserved_65);
    v("return_flag", s.return_flag);
    v("text_fg", s.text_fg);
    v("text_bg", s.text_bg);
    v("border_attr", s.border_attr);
    v("master_row_count", s.master_row_count);
    v("master_col_count", s.master_col_count);
    v("master_third_count", s.master_third_count);
    v("row_count", s.row_count);
    v("col_count", s.col_count);
    v("col_capacity", s.col_capacity);
    v("name_capacity", s.name_capacity);
    v("name_top", s.name_top);
    v("col_bound_base", s.col_bound_base);
    v("col_type_base", s.col_type_base);
    v("basis_base", s.basis_base);
    v("name_table", s.name_table);
    v("code_table", s.code_table);
    v("value_table", s.value_table);
    v("reserved_84", s.reserved_84);
}

}  // namespace vx
