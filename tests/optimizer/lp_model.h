// LP models for the optimizer's tests: built in code or read from a small text
// form, put in place as the generator leaves them (run record, VX.MAT, the
// head of VX.DTA), written as free MPS for glpsol, and drawn at random from
// the system's class of models.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/runstate.h"
#include "common/start_constants.h"
#include "models/mps_reader.h"

namespace vx::test {

struct LpRow {
    std::string name;
    int16_t type = 3;     // 1 max, 2 min, 3 LE, 4 EQ, 5 GE, 6 range, 7 EQ (labelled)
    float lower = 0;      // value_table(2i - 1): the right-hand side
    float upper = 0;      // value_table(2i): equal to lower except for a range row
};

struct LpColumn {
    std::string name;
    float lo = 0;
    float up = PLUS_INFINITY;
};

struct LpModel {
    std::vector<LpRow> rows;        // rows 1..m
    std::vector<LpColumn> columns;  // columns 1..n
    struct Entry {
        int row;
        int col;
        double value;
    };
    std::vector<Entry> entries;     // the tableau's coefficients (row 1..m, column 1..n)

    int add_row(std::string name, int16_t type, float rhs = 0, std::optional<float> upper = std::nullopt);
    int add_column(std::string name, float lo = 0, float up = PLUS_INFINITY);
    void set(int row, int col, double value) { entries.push_back({row, col, value}); }
    // Row `row` with coefficients for columns 1, 2, ... in order.
    void set_row(int row, const std::vector<double>& values);
    int objective_row() const;  // the first row of type 1 or 2, 0 when none
};

// One row of a model written out whole: its name and type, its coefficients
// for columns 1, 2, ... in order, and its right-hand side (for a range row
// the lower limit, with `upper` the upper one).
struct ModelRow {
    std::string name;
    int16_t type = 3;
    std::vector<double> coefficients;
    float rhs = 0;
    std::optional<float> upper = std::nullopt;
};

// The model of `rows` (row 1 first) over `columns` (column 1 first).
LpModel make_model(const std::vector<LpColumn>& columns, const std::vector<ModelRow>& rows);

// Two rows to choose from: max 3x + 2y (PROFIT, row 1) and min x + y (COST,
// row 2) under CAP1: x + y <= 4 and CAP2: x + 3y <= 6.
LpModel two_objective_model();

// max 2x + 3y (PROFIT, row 1), x <= 3, y <= 2, R1: x - y <= 0 (a row without
// right-hand side: a slack only, no phase 1). Optimal at 10 with x = 2 basic
// and y = 2 at its bound.
LpModel bound_flip_model();

// max x (PROFIT, row 1) under R1: -x + y <= 1, x and y unbounded above:
// unbounded in x, the first column, named `column`.
LpModel unbounded_model(const std::string& column = "X");

// max x + 2y (PROFIT, row 1) under LOW: x + y <= 2 and HIGH: x + y >= 5, x and
// y in [0, 10]: infeasible.
LpModel low_high_model();

// The text form: one item per line, blank-separated:
//   row NAME TYPE LOWER UPPER
//   col NAME LO UP            (1E+38 and -1E+38 for the missing bounds)
//   a ROW COL VALUE
std::string model_text(const LpModel& model);
LpModel parse_model_text(const std::string& text);

// The options the dispatcher and the environment file give a run.
struct RunOptions {
    int16_t objective_mode = 0;  // MOD 4 of 2 or 3: the dual method
    int16_t fast_row_ops = 1;
    int16_t trace_flags = 0;
    int16_t trace_interval = 10;
    int16_t option_bits = 0;
    int16_t session_mode = 1;
    float report_zero_threshold = 1E-06f;
    int16_t plan_number = 7;
    int16_t scenario_number = 2;
};

// The options of a traced run: trace flags `flags`, a block every `interval`
// iterations.
inline RunOptions trace_options(int16_t flags, int16_t interval = 10) {
    RunOptions o;
    o.trace_flags = flags;
    o.trace_interval = interval;
    return o;
}

// The head of VX.DTA the generator leaves: one record and the 1Ah line.
inline const std::string GENERATOR_HEAD = "0,1,0,3\r\n\x1A\r\n";

// The fields the dispatcher and the session program leave in the run
// record for plan 7, scenario 2 on drive C: (screens, colours, paths).
void set_session_fields(RunState& s);

// Puts the model in place as the generator leaves it for the optimizer: the
// run record (counts, names, types, limits, bounds, options), VX.MAT in
// home_path through the store, and VX.DTA with `dta_head`.
void install_model(const LpModel& model, const RunOptions& options, const std::string& dta_head = GENERATOR_HEAD);

// The model as free MPS (objective row first, ranges, bounds) for glpsol.
std::string free_mps(const LpModel& model);

// A random model of the system's class: nonnegative bounded columns (some
// with a positive lower bound, some fixed), LE, GE, EQ and range rows, and
// one objective row to maximize or minimize. `feasible_percent` of the
// models are drawn around a point inside the bounds (feasible); the others
// have right-hand sides drawn at random.
LpModel random_model(std::mt19937& rng, int max_columns = 9, int max_rows = 7, int feasible_percent = 0);

// An MPS model as the system's rows and columns: columns with a negative
// lower bound are shifted to 0 (the shift goes into the right-hand sides and
// into `constant`, which the system's objective value needs added). False
// when the model cannot be put in those terms (a column without lower bound).
bool lp_model_from_mps(const MpsModel& mps, LpModel& out, double& constant);

// glpsol on a model: its status ("OPTIMAL", "INFEASIBLE", "UNBOUNDED", ...) and
// objective value. Empty status when glpsol is not on the machine.
struct GlpkResult {
    std::string status;
    double objective = 0;
};
bool glpsol_present();
GlpkResult glpsol_solve(const LpModel& model, const std::filesystem::path& work_dir);

}  // namespace vx::test
