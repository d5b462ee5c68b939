// The import of an MPS model into the system, as the session program does
// it: the model becomes the run record's counts and names and the VX.DTA
// records that the generator reads; after the optimizer, its solution
// records are mapped back into the model's own terms.
//
// The system's model class is narrower than MPS, so the model is translated
// first (the optimum stays the model's own):
//
//   model column x, bounds [l, u]      system column(s) y >= 0       x =
//   l >= 0                            one column, bounds [l, u]      y
//   l < 0, finite (a shift)            one column, bounds [0, u - l]  l + y
//   l = -inf, u finite (MI, UP < 0)    one column, bounds [0, inf)    u - y
//   l = -inf, u = inf (FR, a split)    two columns, each [0, inf)     y+ - y-
//
//   - Every constraint row takes the columns' substitutions: its right-hand
//     sides move by the shifts, and the objective gets the constant
//     sum c*offset on top of the model's own (minus the objective row's RHS).
//   - A row with one entry whose upper limit is zero (within 1E-08) would be
//     taken out of the optimization by the generator: it becomes a bound of
//     its column instead, and its dual comes back from the column's reduced
//     cost when that bound is the one the column stands at (for a fixed
//     column the reduced cost's sign tells which: toward its lower bound
//     when minimizing and the reduced cost is positive); otherwise the
//     column keeps its reduced cost and the row's dual is 0.
//   - Shifts, mirrors and ranges are formed in double precision from the
//     model's numbers, and the records carry them as double items: the
//     generator rounds each to a single once, as it reads it.
//   - The generator gives its own meaning to some row names: a name whose
//     first seven characters occur in "demand#apply$#" takes part in the
//     price transfer, a name starting "demand" or "supply" sets the demand
//     flag, and the objective label names the objective. Such a row is
//     renamed ("." before its name until the name is free); the model's own
//     name stays beside it for everything shown.
//   - Free rows other than the objective have no part in the system; their
//     activity is still reported.
//
// The programs' limits are checked before anything runs (ImportShape): the
// names, codes and values the optimizer needs once it has added its slack
// and artificial columns, the store's columns, the installation's matrix
// cells and the store's 32767 entries of the starting tableau. A model
// beyond one of them is refused as too large, with the counts and the limit.
//
// Columns get the key names "#1", "#2", ... (data keys 1, 2, ..., group 0);
// rows keep the model's names (or the new one where renamed); the objective
// row is named by the objective label, the whole text as the generator looks
// it up (" min: " or " max: " and six characters). A row name the system's
// records cannot hold (longer than MPS_NAME_WIDTH, or with a '"', the list
// form's quote) is held as one they can: each '"' as '\'', cut to leave room
// for '~' and a number that sets it apart. The model's names stay whole in
// the model and in VX.NAM, for everything shown.
//
// The records of VX.DTA (list form, one record a line; c, l, u, v, a, lo and
// hi are double items of 16 digits, which the generator rounds as it reads):
//   1,4,k,1,0,c              price of column k (data kind 1)
//   1,4,k,3,0,l              low limit l (data kind 3), only a lower bound
//   1,4,k,4,0,u              high limit u (data kind 4), only an upper bound
//   1,4,k,5,0,v              fix limit v (data kind 5), lower = upper
//   1,4,k,6,l,u              range limit (data kind 6), both bounds
//   1,6,k,s,"row",1,0,a      coefficient a of column k in the row of sense s
//   1,6,0,s,"row",2,lo,hi    right-hand side: sign flag 2, so the limits
//                            become lo and hi (lo = hi unless s = 6)
//   then the 1Ah end line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/codes.h"
#include "common/runstate.h"
#include "common/shown_names.h"
#include "common/solution_records.h"
#include "models/mps_reader.h"

namespace vx {

// Row senses of the records: the row types ROW_LE .. ROW_RANGE (common/codes.h).

// How a system column stands for a model column: x = offset + sign * y for
// plain, shifted and mirrored columns; x = y(positive) - y(negative) for the
// two halves of a split one.
enum class ColumnPart : uint8_t { plain, shifted, mirrored, positive, negative };

struct PlanColumn {
    std::string key_name;   // "#k", k = 1-based index in PlanImport::columns
    int model_column = 0;   // index into MpsModel::columns
    ColumnPart part = ColumnPart::plain;
    double offset = 0;
    double sign = 1;
    double lower = 0;             // bounds of y in the system
    double upper = MPS_INFINITY;  // MPS_INFINITY: none
    double cost = 0;              // objective coefficient of y
};

struct PlanEntry {
    int column = 0;  // index into PlanImport::columns
    double value = 0;
};

struct PlanRow {
    std::string name;       // the name in the system (renamed when it clashed)
    int model_row = 0;      // index into MpsModel::rows
    int16_t sense = ROW_EQ;
    double lower = 0;       // the limits the right-hand-side record sets
    double upper = 0;
    bool negated = false;   // the system row is the model row times -1
    std::vector<PlanEntry> entries;
};

// A one-entry row with a zero upper limit, held as a bound of its column.
struct BoundRow {
    int model_row = 0;
    int column = 0;          // index into PlanImport::columns
    double coefficient = 0;  // the row's entry on that column (system terms)
    bool sets_lower = false; // the row raised the column's lower bound (the last row to do so)
    bool sets_upper = false; // the row lowered the column's upper bound (the last row to do so)
};

struct PlanImport {
    MpsModel model;
    bool maximize = false;
    std::string objective_name;     // the objective row's name in the system: the label
    double objective_constant = 0;  // added to the system's objective: the model's value
    std::vector<PlanColumn> columns;
    std::vector<PlanRow> rows;      // constraint rows of the system, in model order
    std::vector<BoundRow> bound_rows;
    std::vector<int> model_row_to_plan;  // per model row: index into rows, -1 = none
    std::vector<std::string> notes;      // what the translation did, for the planner
};

// What the import takes from the installation.
struct ImportSettings {
    std::string objective_label = " min: COST  ";  // as the run record holds it
    int16_t objective_mode = 1;   // odd = minimize; the model's OBJSENSE wins over it
    int service_capacity = 64;    // the generator refuses more than capacity x 1000 cells
};

// Why a model was not imported.
enum class ImportRefusal : uint8_t {
    none,
    bad_model,   // the model contradicts itself (a lower bound above its upper bound)
    too_large,   // beyond a limit of the programs, or a value beyond the system's numbers
    infeasible,  // the translation alone shows that no plan meets the model
};

// A row (or column) of the model that no plan can meet, and by how much the
// nearest the model's other demands allow misses it.
struct ImportViolation {
    bool is_row = true;
    std::string name;   // the model's own name
    double amount = 0;
};

struct ImportOutcome {
    ImportRefusal refusal = ImportRefusal::none;
    std::vector<ImportViolation> violated;  // infeasible: what cannot be met
};

// Translates the model. False, with the reason (and the counts and the limit
// when the model is beyond the system's limits), when the system cannot hold
// it or the model has no solution; `plan` is then left empty.
bool plan_import_translate(const MpsModel& model, const ImportSettings& settings, PlanImport& plan,
                           std::string& reason, ImportOutcome& outcome);
bool plan_import_translate(const MpsModel& model, const ImportSettings& settings, PlanImport& plan,
                           std::string& reason);

// What the programs make of a translated plan, worked out as they do it:
// the generator's rows and columns and the optimizer's slack and artificial
// columns (Step E of its preparation: a slack for every <=, >= and range row,
// an artificial for every row whose shifted right-hand side needs one), and
// the entries of the starting tableau.
struct ImportShape {
    int rows = 0;          // m: the constraint rows and the objective
    int columns = 0;       // n: the system's columns
    int slacks = 0;        // S
    int artificials = 0;   // A
    int all_columns = 0;   // N = n + S + A
    int column_capacity = 0;  // col_capacity after the generator: 2m + n + 2
    long long names = 0;   // N + m, of NAME_LIMIT
    long long codes = 0;   // n + m + N (and the basis list from n + m), of CODE_LIMIT
    long long values = 0;  // 2m + 2N, of VALUE_LIMIT
    long long cells = 0;   // n x (m + 1), of the installation's capacity x 1000
    long long generated_entries = 0;  // the coefficients the generator stores
    long long entries = 0;  // the starting tableau: coefficients, right-hand sides, slacks, artificials and their costs
};
ImportShape plan_import_shape(const PlanImport& plan);

// Sets what the session program leaves in the run record for the generator:
// row_count, col_count, name_capacity, name_top, name_table (columns from 1,
// rows downward from name_top), objective_label and the sense bit of
// objective_mode (the method bit is kept), and col_capacity (room for a
// slack and an artificial column per row).
void plan_import_to_run(const PlanImport& plan, RunState& state);

// The records of VX.DTA as text (CR LF lines, the 1Ah end line last).
std::string plan_import_data_text(const PlanImport& plan);
// Writes them to the file (a DOS name).
void plan_import_write_data(const PlanImport& plan, std::string_view dos_name);

// The model's own names beside the system's, for everything shown to the
// planner: VX.NAM, in the layout of common/shown_names.h.
std::string plan_import_names_text(const PlanImport& plan);
void plan_import_write_names(const PlanImport& plan, std::string_view dos_name);
// The name a column of the system is shown by.
std::string plan_column_shown_name(const PlanImport& plan, const PlanColumn& column);

// Column status in the model's terms.
enum class ColumnStatus : uint8_t { basic, at_lower, at_upper, free };

struct ColumnResult {
    double value = 0;
    double reduced_cost = 0;
    ColumnStatus status = ColumnStatus::at_lower;
};

struct RowResult {
    double activity = 0;  // the row's value from the columns' values
    double slack = 0;     // distance to the nearest limit the row has
    double dual = 0;
};

struct ModelSolution {
    double objective = 0;
    std::vector<ColumnResult> columns;  // per model column
    std::vector<RowResult> rows;        // per model row (the objective's activity: its value)
};

// Maps the solution back: `after` is the run record the optimizer left (its
// names sorted by the generator, column status, objective_value).
bool plan_import_map_solution(const PlanImport& plan, const RunState& after, const SolutionRecords& records,
                              ModelSolution& solution, std::string& reason);

// A plan whose generator run would store no coefficient (a model without
// columns, or whose columns have no cost and no entry) has no tableau: the
// generator refuses it as a data error. Its optimum is plain: every column at
// its lower bound in the system, every row's activity 0 there (the
// translation refuses such a model as infeasible when a row's limits exclude
// that), the objective its constant.
bool plan_import_has_no_tableau(const PlanImport& plan);
void plan_import_solve_without_tableau(const PlanImport& plan, ModelSolution& solution);

}  // namespace vx
