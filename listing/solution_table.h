// A run's solution as the planner reads it: every column and constraint row
// of the run record with the name the planner knows beside its key, and the
// numbers in the model's convention. VX-PS4 lists it under the optimizer's
// heading; the session keeps it per scenario and compares two of them.
//
// The two conventions. The optimizer's solution records (VX.DTA) and its
// trace in VX.SC3 keep the optimizer's own: a reduced cost is what the
// objective loses per unit the column is moved off the bound it stands at
// (never negative at an optimum, for maximizing and minimizing alike), and
// a range row's slack is its distance from the lower limit (the row is held
// as act - s = lower with 0 <= s <= range). The table keeps the model's:
//
//   value        the record's value
//   reduced cost the objective's change per unit the column rises:
//                record x (maximizing: -1) x (at its upper bound: -1)
//   slack        the distance to the nearer limit: a range row's min(s, range - s),
//                the range from the plan's list file; other rows as recorded
//   dual         the objective's change per unit the right-hand side rises:
//                the record as it is (the optimizer gives it so)
//
// A range row whose range cannot be read from the list file keeps its slack
// from the lower limit, and the table says so (ranges_known).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/shown_names.h"
#include "common/solution_records.h"

namespace vx {

struct SolutionEntry {
    std::string key;     // the system's name: "#1", "@1 #2", "r@1 #9", "demand#1"
    std::string name;    // the name the planner knows ("" when there is none)
    int16_t status = 0;  // a column's: 1 at its lower bound, 2 basic, 3 at its upper bound; a row's: 0
    double value = 0;    // a column's value, a row's slack
    double price = 0;    // a column's reduced cost, a row's dual
};

struct SolutionTable {
    bool names_given = false;             // a names file named the plan's columns
    NamesKind kind = NamesKind::model;    // whose names they are
    std::vector<SolutionEntry> columns;   // in the run record's order
    std::vector<SolutionEntry> rows;      // constraint rows (type 3 or more), in the run record's order
    bool differs_from_records = false;    // a number differs from the optimizer's record
    bool ranges_known = true;             // every range row's slack is from its nearer limit
};

// The ranges (upper - lower) of the range rows of a plan's list file text,
// by row name. False when the text is no list file of a plan.
bool list_file_ranges(std::string text, std::unordered_map<std::string, double>& ranges);

// The whole text of a file, or "" when there is none. One open: a missing
// file is told by the open itself (its errors and injected faults as
// read_whole_file's).
std::string present_file_text(const std::string& dos_name);

// The list file of the plan the run record holds: data_path + master plan
// name + .ML for the master plan, home_path + scenario name + .ML for a
// scenario merged with it.
std::string run_plan_list_file();

// The table for the run record as it stands. `names` may be empty (no names
// file); `ranges` are those of list_file_ranges (empty when it could not be read).
SolutionTable solution_table(const SolutionRecords& records, const ShownNames* names,
                             const std::unordered_map<std::string, double>* ranges);

// The same from the files the run left: the solution records of VX.DTA,
// VX.NAM and the plan's list file. False (the table empty) when VX.DTA holds
// no solution records.
bool solution_table_of_run(SolutionTable& table);

// The widths of a listing's key and name fields for these entries: the
// widest key (at least `key_min`), and what is left of `line_width` for the
// names, beyond `name_min` only as far as the widest name needs.
struct FieldWidths {
    size_t key = 0;
    size_t name = 0;
};
FieldWidths field_widths(const std::vector<SolutionEntry>& entries, size_t key_min, size_t name_min,
                         size_t room);

}  // namespace vx
