// VX.NAM, the names file of a plan imported from an MPS model: the model's
// own names beside the system's, for everything shown to the planner. The
// import writes it (models/plan_import.h); VX-PS4 and `vx export` read it.
//
// List form:
//   n, m + 1, c                           system columns, rows with the objective,
//                                         the constant added to the system's objective
//   n lines: "key name","shown name"      the model column, marked for its part:
//                                         "x" plain, "x:lo" shifted, "x:up"
//                                         mirrored, "x:+" and "x:-" the halves
//   "label","objective's name"            the objective row ("OBJ" when the model has none)
//   m lines: "system name","model name"   the constraint rows
//   the 1Ah end line.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vx {

// The names file read back: system name to shown name, columns and rows
// apart. False (and nothing taken) when the file is missing or damaged.
struct ShownNames {
    std::vector<std::pair<std::string, std::string>> columns;
    std::vector<std::pair<std::string, std::string>> rows;
    double objective_constant = 0;
    // The shown name of a system name (its first pair); the system name
    // itself when it has none.
    std::string column(const std::string& system_name) const;
    std::string row(const std::string& system_name) const;
    bool knows_column(const std::string& system_name) const;

    // A list's pairs by system name, made when a list is looked up first
    // (and again after it grew): a listing looks up every name.
    struct Index {
        size_t made_for = 0;  // the pairs of the list when it was made
        std::unordered_map<std::string, size_t> first;
    };
    mutable Index column_index, row_index;
};
bool read_shown_names(std::string_view dos_name, ShownNames& names);
bool shown_names_from_text(std::string text, ShownNames& names);

}  // namespace vx
