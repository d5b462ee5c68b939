// A plan in the system's own terms: the plan database Pnnnn.DBS of a plan
// that a planner writes without MPS, and the scenario files Pnnnn-ss.DTA.
//
// A plan database is a text file of two sections. The first names the plan,
// its objective row and every product (column) and row that its records
// refer to, one name a line:
//
//   VORTALINE PLAN                    first line: the plan is in this form
//   NAME      WORKSHOP                the plan's short name (optional)
//   TEXT      a line of description   (optional, any number)
//   OBJECTIVE PROFIT MAX              the objective row, MAX or MIN
//   COLUMN    KEY  description        column of key KEY: #t, or @g #t
//   ROW       NAME description        a row of that name (no blanks)
//   DEMAND    t    description        the row demand#t
//   SUPPLY    t    description        the row supply#t
//   RESOURCE  KEY  description        the row r@g #t
//   DATA                              the data records follow
//
// The second section holds data records in the list form the generator
// reads from VX.DTA: items separated by commas, each record a header (flag,
// record kind, data key) and its body. A record ends at the end of its line
// unless the line ends with a comma (it then goes on on the next line), so a
// record cut short is refused at its own line. A scenario file holds such
// records only. In both, a ';' outside a quoted text begins a remark that
// runs to the end of the line.
//
// Every coded field must hold a value the generator acts on: flag 0 or 1,
// record kind 4, 5 or 6, data kind 1 to 9, transfer kind 1 or 2, direction
// 1 to 3, row sense 3 to 7, -1 or -2, sign flag 1 or 2. Anything else is
// refused with the line and the field, since the generator would take it
// without a word as some other meaning.
//
// A key packs a group number g and an item number t as g x 10000 + t; the
// generator builds its names from keys ("#5", "@2 #5", "demand#5",
// "r@2 #5"), so the names section gives keys, and the names are formed by
// the same rules. The objective row is named plainly in the plan; the
// session program gives it the name of objective_label (" max: PROFIT"),
// which is how the generator finds it, in the name table and in every row
// entry record that names it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/data_keys.h"

namespace vx {

// The first line of a plan in this form.
inline constexpr std::string_view NATIVE_PLAN_MAGIC = "VORTALINE PLAN";
// Names in all (rows and columns) that the name table holds.
inline constexpr int PLAN_NAME_LIMIT = 800;
// Records a plan or a scenario file may hold: as many as the values a plan
// of PLAN_NAME_LIMIT names can set (a coefficient of every row and column,
// a right-hand side of every row, a price and two bounds of every column).
inline constexpr size_t PLAN_RECORD_LIMIT =
    size_t{PLAN_NAME_LIMIT / 2} * (PLAN_NAME_LIMIT / 2) + 3 * size_t{PLAN_NAME_LIMIT};
// Bytes of a plan or scenario file the session reads: room for that many
// records of up to 100 characters, with their remarks.
inline constexpr uint64_t PLAN_FILE_LIMIT = uint64_t{PLAN_RECORD_LIMIT} * 100;

// One data record as the planner wrote it, to be written to VX.DTA as it
// stands (the generator reads and normalises it; its record kinds are those
// of common/data_keys.h).
struct PlanRecord {
    int line = 0;        // line of the file on which the record begins
    long flag = 1;       // 0 = remove, other = set
    long kind = 0;       // 4 column data, 5 transfer, 6 row entry; others are a header alone
    double key = 0;      // data key: group x 10000 + item
    long code = 0;       // data kind (4), transfer kind (5), row sense (6)
    double second_key = 0;  // transfer key (5)
    long direction = 0;  // transfer direction (5), sign flag (6)
    std::string row;     // row name (6)
    float a = 0;         // value A (4, 6)
    float b = 0;         // value B (4, 6), quantity (5)
};

// A row or column the plan names, with the planner's description.
struct PlanName {
    std::string name;         // as the generator spells it
    std::string description;  // the rest of the line, for the screens
};

struct NativePlan {
    std::string name;                   // NAME
    std::vector<std::string> text;      // TEXT lines
    std::string objective;              // the objective row as the plan names it
    bool maximize = true;               // OBJECTIVE ... MAX
    std::vector<PlanName> rows;         // objective row first, then in the file's order
    std::vector<PlanName> columns;      // in the file's order
    std::vector<PlanRecord> records;    // the master plan's records
};

// True when the text is a plan in this form (its first line, remarks and
// blank lines aside, is VORTALINE PLAN).
bool is_native_plan(std::string_view text);

// Reads a plan database. False, with the line and the reason in `error`,
// when it cannot be taken; `plan` is then undefined.
bool read_native_plan(std::string_view text, NativePlan& plan, std::string& error);

// Reads the data records of a scenario file (or of a plan's DATA section,
// from line `first_line` on). False with the line and the reason in `error`.
bool read_data_records(std::string_view text, int first_line, std::vector<PlanRecord>& records, std::string& error);

// Checks that every name the records refer to is one the plan names, as the
// generator will look them up. False with the record's line and the name.
bool check_record_names(const NativePlan& plan, const std::vector<PlanRecord>& records, std::string& error);

// The generator's names of a key's column and of its resource row.
std::string key_column_name(double key);       // "#t" or "@g #t"
std::string key_resource_row(double key);      // "r@g #t"

// The objective label for a plan's objective row: " max: " or " min: " and
// the name padded to six characters.
std::string plan_objective_label(const NativePlan& plan);

// The line of one record in VX.DTA (without its CR LF), with the objective
// row, where the record names it, given the name `objective_label`.
std::string data_record_line(const PlanRecord& r, const std::string& objective, const std::string& objective_label);

}  // namespace vx
