// Distinctive contents for every field of the run record, and a field-by-field
// comparison of two records at the level of their bits.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/runstate.h"

namespace vxtest {

// What a field is: its kind and the last index of its array (-1 = no array).
struct FieldKind {
    std::string kind;
    int last = -1;
};

// The record's table, field by field.
inline const std::pair<const char*, FieldKind> record_table[] = {
    {"display_kind", {"int16"}},        {"home_drive", {"int16"}},          {"screen_count", {"int16"}},
    {"service_capacity", {"int16"}},    {"fast_row_ops", {"int16"}},        {"service_value_5", {"int16"}},
    {"service_value_6", {"int16"}},     {"plan_db_file", {"text"}},         {"plan_number", {"int16"}},
    {"scenario_number", {"int16"}},     {"master_plan_name", {"text"}},     {"scenario_name", {"text"}},
    {"tutorial_on", {"int16"}},         {"data_path", {"text"}},            {"second_path", {"text"}},
    {"third_path", {"text"}},           {"system_path", {"text"}},          {"home_path", {"text"}},
    {"reserved_19", {"4 bytes"}},       {"screen_colour", {"int16", 10}},   {"screen_highlight", {"int16", 10}},
    {"screen_line", {"int16", 10}},     {"screen_file", {"text", 10}},      {"screen_line_saved", {"int16", 10}},
    {"plan_slot", {"int16", 10}},       {"main_colour", {"int16"}},         {"main_highlight", {"int16"}},
    {"palette_high", {"int16"}},        {"palette_low", {"int16"}},         {"session_mode", {"int16"}},
    {"key_code", {"int16"}},            {"status", {"int16"}},              {"reserved_33", {"int16"}},
    {"swap_word", {"int16"}},           {"tutorial_page", {"int16"}},       {"reserved_36", {"int16"}},
    {"handoff_arg", {"int16"}},         {"work_file", {"text"}},            {"handoff_code", {"int16"}},
    {"tune_state", {"int16"}},          {"tune_record", {"int16"}},         {"countdown", {"real32"}},
    {"clock_enabled", {"int16"}},       {"time_per_cell", {"real32"}},      {"option_word_10", {"int16"}},
    {"option_text", {"text"}},          {"option_value_3", {"real32"}},     {"report_zero_threshold", {"real32"}},
    {"epsilon", {"real32"}},            {"objective_mode", {"int16"}},      {"iteration_count", {"int16"}},
    {"trace_interval", {"int16"}},      {"trace_flags", {"int16"}},         {"objective_label", {"text"}},
    {"objective_row", {"int16"}},       {"objective_value", {"real32"}},    {"infeasible_row_count", {"int16"}},
    {"option_bits", {"int16"}},         {"saved_name_count", {"int16"}},    {"swap_word_2", {"int16"}},
    {"swap_word_3", {"int16"}},         {"names_carried", {"int16"}},       {"reserved_63", {"int16"}},
    {"current_screen", {"int16"}},      {"reserved_65", {"int16"}},         {"return_flag", {"int16"}},
    {"text_fg", {"int16"}},             {"text_bg", {"int16"}},             {"border_attr", {"int16"}},
    {"master_row_count", {"int16"}},    {"master_col_count", {"int16"}},    {"master_third_count", {"int16"}},
    {"row_count", {"int16"}},           {"col_count", {"int16"}},           {"col_capacity", {"int16"}},
    {"name_capacity", {"int16"}},       {"name_top", {"int16"}},            {"col_bound_base", {"int16"}},
    {"col_type_base", {"int16"}},       {"basis_base", {"int16"}},          {"name_table", {"text", 800}},
    {"code_table", {"int16", 1200}},    {"value_table", {"real32", 2000}},  {"reserved_84", {"10 bytes"}},
};


// Fills every field (every element of every array, index 0 included) with a
// value that differs from its neighbours and from zero: texts of assorted
// lengths and bytes (NUL, 1Ah, FFh among them, one empty text, one of the
// greatest length 32767), integers including -32768 and 32767, reals across
// the whole range of a program single. home_path is "C:\".
void fill_distinctive(vx::RunState& s);

// Every element as (name[index], its bits): integers as 2 bytes, reals as
// their 4 IEEE bytes, texts as their bytes.
std::vector<std::pair<std::string, std::string>> field_images(const vx::RunState& s);

// The names of the elements whose bits differ.
std::vector<std::string> differences(const vx::RunState& a, const vx::RunState& b);

}  // namespace vxtest
