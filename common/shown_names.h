// VX.NAM, the names file of the plan in hand: the names the planner knows
// beside the system's, for everything shown to the planner. Of two kinds:
// the model's own names of a plan imported from an MPS model (the import
// writes it, models/plan_import.h), or the planner's descriptions of a plan
// in the system's own terms (the session writes it from the plan's COLUMN,
// ROW, DEMAND, SUPPLY and RESOURCE lines). VX-PS4, the session's kept
// solution lists and `vx export` read it.
//
// List form:
//   n, m + 1, c[, kind]                   system columns, rows with the objective,
//                                         the constant added to the system's objective,
//                                         the kind: 1 a model's names (also when the
//                                         item is missing), 2 the planner's descriptions
//   n lines: "key name","shown name"      the model column, marked for its part:
//                                         "x" plain, "x:lo" shifted, "x:up"
//                                         mirrored, "x:+" and "x:-" the halves;
//                                         or the planner's description ("" for none)
//   "label","objective's name"            the objective row ("OBJ" when the model has none)
//   m lines: "system name","model name"   the constraint rows (or their descriptions)
//   the 1Ah end line.
// Every name is written with each '%' as "%25" and each '"' as "%22" (a text
// item of the list form cannot hold its quote), and read back whole.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vx {

// The names file read back: system name to shown name, columns and rows
// apart. False (and nothing taken) when the file is missing or damaged.
enum class NamesKind : long { model = 1, planner = 2 };

struct ShownNames {
    NamesKind kind = NamesKind::model;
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
// The names in the list form above (the kind item always written).
std::string shown_names_text(const ShownNames& names);
// A name as a text item of the file, and back.
std::string shown_name_item(std::string_view name);
std::string shown_name_from_item(std::string_view item);

}  // namespace vx
