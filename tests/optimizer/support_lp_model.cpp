/*
 * Holds a linear model as lists of rows, columns and coefficient entries and hands it to its
 * users: the run record with VX.MAT and VX.DTA for the optimizer, a line-based text form, and free
 * MPS for glpsol. Entries name rows and columns by their 1-based position, so the order of adding
 * fixes the numbers and must not change afterwards. install_model writes the global `run` and
 * files under run.home_path, so the session fields have to be set before it. free_mps and
 * glpsol_solve index the objective row directly and need a model that has one.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "common/file_set.h"
#include "common/runstate.h"
#include "matrix/matrix.h"
#include "platform/files.h"
#include "tests/optimizer/lp_model.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"

namespace vx::test {

// Gives back the new row's 1-based number, the one entries refer to. Without `upper` both limits
// become rhs, so a row of type 6 needs the second limit passed.
int LpModel::add_row(std::string name, int16_t type, float rhs, std::optional<float> upper) {
    rows.push_back(LpRow{std::move(name), type, rhs, upper.value_or(rhs)});
    return static_cast<int>(rows.size());
}

int LpModel::add_column(std::string name, float lo, float up) {
    columns.push_back(LpColumn{std::move(name), lo, up});
    return static_cast<int>(columns.size());
}

// Zeros store no entry but still count as a position: {0, 5} leaves one entry, 5 in column 2. A
// second call for the same row appends to the first instead of replacing it.
void LpModel::set_row(int row, const std::vector<double>& values) {
    for (size_t j = 0; j < values.size(); ++j) {
        if (values[j] != 0) set(row, static_cast<int>(j) + 1, values[j]);
    }
}

// Rows of type 0 are passed over, so a test can take an objective out of play by setting its type
// to 0; the next row of type 1 or 2 then counts.
int LpModel::objective_row() const {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].type == 1 || rows[i].type == 2) return static_cast<int>(i) + 1;
    }
    return 0;
}

// The model starts empty, so item i of `rows` becomes row i + 1 and its coefficients can be set by
// position once the rows are in.
LpModel make_model(const std::vector<LpColumn>& columns, const std::vector<ModelRow>& rows) {
    LpModel m;
    for (const ModelRow& r : rows) m.add_row(r.name, r.type, r.rhs, r.upper);
    for (const LpColumn& c : columns) m.add_column(c.name, c.lo, c.up);
    for (size_t i = 0; i < rows.size(); ++i) m.set_row(static_cast<int>(i) + 1, rows[i].coefficients);
    return m;
}

// PROFIT is best at x = 4, y = 0 with 12; the corner of the two limits, x = 3, y = 1, gives 11.
// COST is best at the origin with 0, so the objective value tells which row was optimized.
LpModel two_objective_model() {
    return make_model({{"X"}, {"Y"}}, {{"PROFIT", 1, {3, 2}},
                                       {"COST", 2, {1, 1}},
                                       {"CAP1", 3, {1, 1}, 4},
                                       {"CAP2", 3, {1, 3}, 6}});
}

// With y at 2, R1 stops x at 2, short of its own bound 3; that is why x ends basic and not at a
// bound.
LpModel bound_flip_model() {
    return make_model({{"X", 0, 3}, {"Y", 0, 2}}, {{"PROFIT", 1, {2, 3}}, {"R1", 3, {1, -1}, 0}});
}

// Raising x only loosens R1, so nothing stops the profit. Y has no profit and is there for R1
// alone.
LpModel unbounded_model(const std::string& column) {
    return make_model({{column}, {"Y"}}, {{"PROFIT", 1, {1, 0}}, {"R1", 3, {-1, 1}, 1}});
}

// The same sum x + y would have to be at most 2 and at least 5; no choice inside the bounds can
// close that gap of 3.
LpModel low_high_model() {
    return make_model({{"X", 0, 10}, {"Y", 0, 10}},
                      {{"PROFIT", 1, {1, 2}}, {"LOW", 3, {1, 1}, 2}, {"HIGH", 5, {1, 1}, 5}});
}

// The shared plan 7 fields go in first, so the two values set here win over whatever that helper
// leaves in them.
void set_session_fields(RunState& s) {
    set_plan7_session_fields(s);
    s.scenario_number = 2;
    s.handoff_code = 4;
}

namespace {

// Nine significant digits bring any float back exactly. A coefficient is a double and may be
// rounded: 1/3 is written as 0.333333333.
std::string real(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

}  // namespace

// Rows and columns carry no number in the text; their order gives it, and the `a` lines rely on
// that. Names are written without quotes, so they must not contain blanks.
std::string model_text(const LpModel& model) {
    std::string text;
    for (const LpRow& r : model.rows)
        text += "row " + r.name + " " + std::to_string(r.type) + " " + real(r.lower) + " " + real(r.upper) + "\n";
    for (const LpColumn& c : model.columns) text += "col " + c.name + " " + real(c.lo) + " " + real(c.up) + "\n";
    for (const auto& e : model.entries)
        text += "a " + std::to_string(e.row) + " " + std::to_string(e.col) + " " + real(e.value) + "\n";
    return text;
}

LpModel parse_model_text(const std::string& text) {
    LpModel model;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        // Blank lines are skipped, and a line whose first word is none of the three kinds is
        // ignored without an error.
        if (!(words >> kind)) continue;
        if (kind == "row") {
            LpRow r;
            // A line cut short is not refused: limits it lacks stay at these zeros.
            double lower = 0, upper = 0;
            words >> r.name >> r.type >> lower >> upper;
            r.lower = static_cast<float>(lower);
            r.upper = static_cast<float>(upper);
            model.rows.push_back(r);
        } else if (kind == "col") {
            LpColumn c;
            double lo = 0, up = 0;
            words >> c.name >> lo >> up;
            c.lo = static_cast<float>(lo);
            c.up = static_cast<float>(up);
            model.columns.push_back(c);
        } else if (kind == "a") {
            LpModel::Entry e{};
            words >> e.row >> e.col >> e.value;
            model.entries.push_back(e);
        }
    }
    return model;
}

// Fills the tables the optimizer shares between rows and columns. For two_objective_model (m = 4,
// n = 2) row 3 has its limits at value_table 5 and 6, and column 2 its bounds at 8 + 3 = 11 and
// 12. Row types stand at code_table 1 to 4, and the column status starts after basis_base = 6.
// These offsets must agree with the counts, so a change of m or n moves them all.
void install_model(const LpModel& model, const RunOptions& options, const std::string& dta_head) {
    const int m = static_cast<int>(model.rows.size());
    const int n = static_cast<int>(model.columns.size());
    run.row_count = static_cast<int16_t>(m);
    run.col_count = static_cast<int16_t>(n);
    run.col_capacity = static_cast<int16_t>(n + 2 * m + 4);
    run.name_capacity = NAME_LIMIT;
    // Row names run downwards from the top of name_table and column names upwards from 1: row 1
    // sits at NAME_LIMIT, row 2 just below it. The two would meet if m + n went past NAME_LIMIT.
    run.name_top = NAME_LIMIT + 1;
    run.col_bound_base = static_cast<int16_t>(2 * m);
    run.col_type_base = static_cast<int16_t>(m);
    run.basis_base = static_cast<int16_t>(m + n);
    run.name_table[0] = "..none..";
    for (int i = 1; i <= m; ++i) {
        const LpRow& r = model.rows[static_cast<size_t>(i - 1)];
        run.name_table[static_cast<size_t>(run.name_top - i)] = r.name;
        run.code_table[static_cast<size_t>(i)] = r.type;
        run.value_table[static_cast<size_t>(2 * i - 1)] = r.lower;
        run.value_table[static_cast<size_t>(2 * i)] = r.upper;
    }
    // Only names and bounds are set for the columns. Their types and the basis part of code_table
    // keep what the record held, so a caller that wants no remains of an earlier run resets `run`
    // first.
    for (int j = 1; j <= n; ++j) {
        const LpColumn& c = model.columns[static_cast<size_t>(j - 1)];
        run.name_table[static_cast<size_t>(j)] = c.name;
        run.value_table[static_cast<size_t>(2 * m + 2 * j - 1)] = c.lo;
        run.value_table[static_cast<size_t>(2 * m + 2 * j)] = c.up;
    }
    run.objective_row = static_cast<int16_t>(model.objective_row());
    run.objective_mode = options.objective_mode;
    run.fast_row_ops = options.fast_row_ops;
    run.trace_flags = options.trace_flags;
    run.trace_interval = options.trace_interval;
    run.option_bits = options.option_bits;
    run.session_mode = options.session_mode;
    run.report_zero_threshold = options.report_zero_threshold;
    run.plan_number = options.plan_number;
    run.scenario_number = options.scenario_number;

    // VX.MAT as the generator closes it
    int16_t status = 0;
    const int16_t last_row = static_cast<int16_t>(m + 1);
    matrix_open(run.home_drive, run.home_path + std::string(FILE_MATRIX_STORE), 1e-30, last_row, run.col_capacity,
                status);
    // Going on would put the entries into a store that is not open, so the whole test process ends
    // here.
    if (status != 0) std::abort();
    for (const auto& e : model.entries) {
        const int16_t r = static_cast<int16_t>(e.row);
        const int16_t c = static_cast<int16_t>(e.col);
        double v = 0;
        // Reading before writing makes repeated entries for one cell add up: 2 and then 3 for the
        // same row and column leave 5.
        matrix_get(r, c, v);
        matrix_put(r, c, v + e.value);
    }
    matrix_close();

    TextWriter dta;
    dta.create(run.home_path + std::string(FILE_DATA));
    dta.write(dta_head);
    dta.close();
}

std::string free_mps(const LpModel& model) {
    std::string s = "NAME model\nROWS\n";
    const int obj = model.objective_row();
    // glpsol takes the first N row as the objective, and only this one is written; further
    // objectives and rows of type 0 are left out of the file.
    s += " N " + model.rows[static_cast<size_t>(obj - 1)].name + "\n";
    // A range row is written as G with its lower limit as right-hand side, and RANGES then extends
    // it upwards. Limits 3 and 10 become RHS 3 and RNG 7, which reads back as 3 to 10. Types 4 and
    // 7 are both equations.
    auto kind = [](int16_t type) {
        switch (type) {
        case 3: return "L";
        case 5: return "G";
        case 6: return "G";
        default: return "E";
        }
    };
    for (const LpRow& r : model.rows) {
        if (r.type >= 3) s += std::string(" ") + kind(r.type) + " " + r.name + "\n";
    }
    s += "COLUMNS\n";
    for (size_t j = 1; j <= model.columns.size(); ++j) {
        bool any = false;
        // MPS wants the coefficients of one column together, while the entries may stand in any
        // order, hence one pass over them per column.
        for (const auto& e : model.entries) {
            if (e.col != static_cast<int>(j)) continue;
            const LpRow& r = model.rows[static_cast<size_t>(e.row - 1)];
            // Coefficients of rows not declared under ROWS must be dropped too, or glpsol would
            // meet an unknown row name.
            if (r.type < 1 || (r.type <= 2 && e.row != obj)) continue;
            s += " " + model.columns[j - 1].name + " " + r.name + " " + real(e.value) + "\n";
            any = true;
        }
        // A column without a written coefficient would otherwise be missing from COLUMNS, and its
        // line under BOUNDS would name an unknown column. A zero cost declares it.
        if (!any) s += " " + model.columns[j - 1].name + " " + model.rows[static_cast<size_t>(obj - 1)].name + " 0\n";
    }
    s += "RHS\n";
    for (const LpRow& r : model.rows) {
        if (r.type >= 3 && r.lower != 0) s += " RHS " + r.name + " " + real(r.lower) + "\n";
    }
    s += "RANGES\n";
    for (const LpRow& r : model.rows) {
        if (r.type == 6) s += " RNG " + r.name + " " + real(static_cast<double>(r.upper) - r.lower) + "\n";
    }
    s += "BOUNDS\n";
    // MPS assumes 0 to infinity, so only departures from that are written. A column fixed at 5
    // gets LO 5 and UP 5; one with the default bounds gets no line.
    for (const LpColumn& c : model.columns) {
        if (c.lo == MINUS_INFINITY && c.up == PLUS_INFINITY) {
            s += " FR BND " + c.name + "\n";
            continue;
        }
        if (c.lo == MINUS_INFINITY) s += " MI BND " + c.name + "\n";
        else if (c.lo != 0) s += " LO BND " + c.name + " " + real(c.lo) + "\n";
        if (c.up != PLUS_INFINITY) s += " UP BND " + c.name + " " + real(c.up) + "\n";
    }
    s += "ENDATA\n";
    return s;
}

// All choices come from `rng` in a fixed order, so the same seed and arguments give the same model
// with the same library. Adding or moving a draw changes the models of existing seeds.
// Coefficients, bounds and limits are small integers, which a float holds exactly.
LpModel random_model(std::mt19937& rng, int max_columns, int max_rows, int feasible_percent) {
    auto uniform = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    LpModel model;
    const int n = uniform(2, max_columns);
    const int m = uniform(1, max_rows);
    const bool maximize = uniform(0, 1) == 1;
    // a model drawn feasible has its right-hand sides around the activity of
    // an integer point inside the bounds
    const bool feasible = uniform(1, 100) <= feasible_percent;
    // Place 0 stays unused so that the point can be indexed by the column number.
    std::vector<int> point(static_cast<size_t>(n) + 1, 0);
    const int obj = model.add_row("PROFIT", maximize ? 1 : 2);
    for (int j = 1; j <= n; ++j) {
        float lo = 0;
        float up = static_cast<float>(uniform(1, 30));
        // Of ten values one gives a fixed column, two a positive lower bound, and seven leave the
        // lower bound at 0.
        const int kind = uniform(0, 9);
        if (kind == 0) lo = up;                                // fixed
        else if (kind <= 2) lo = static_cast<float>(uniform(1, static_cast<int>(up)));  // a positive lower bound
        model.add_column("X" + std::to_string(j), lo, up);
        point[static_cast<size_t>(j)] = uniform(static_cast<int>(lo), static_cast<int>(up));
        const int c = uniform(-6, 9);
        if (c != 0) model.set(obj, j, c);
    }
    for (int i = 1; i <= m; ++i) {
        const int type_pick = uniform(0, 9);
        // Shares out of ten: four LE, three GE, two EQ and one range row.
        const int16_t type = type_pick < 4 ? 3 : type_pick < 7 ? 5 : type_pick < 9 ? 4 : 6;
        const std::string name = "R" + std::to_string(i);
        const int row = model.add_row(name, type, 0);
        int activity = 0;
        for (int j = 1; j <= n; ++j) {
            // About a third of the places stay empty, and a zero drawn below empties some more. A
            // row may end up with no entries and an activity of 0.
            if (uniform(0, 2) == 0) continue;
            const int a = uniform(-4, 8);
            if (a == 0) continue;
            model.set(row, j, a);
            activity += a * point[static_cast<size_t>(j)];
        }
        int rhs = uniform(-10, 60);
        // The point must satisfy the row. With activity 20, an LE row gets 20 to 40, a GE row 0 to
        // 20 and an equation exactly 20.
        if (feasible) rhs = type == 3 ? activity + uniform(0, 20) : type == 5 ? activity - uniform(0, 20) : activity;
        const int width = uniform(0, 25);
        LpRow& r = model.rows[static_cast<size_t>(row - 1)];
        // The range is laid around the activity: with activity 20 and width 7 the limits are 20 -
        // 3 = 17 and 24. For a model not drawn feasible the lower limit is the random right-hand
        // side itself.
        r.lower = static_cast<float>(type == 6 && feasible ? rhs - width / 2 : rhs);
        r.upper = type == 6 ? r.lower + static_cast<float>(width) : r.lower;
    }
    return model;
}

// Works in three passes: rows get their numbers, columns add up the shift of each row, and only
// then can the right-hand sides be set. When it returns false, `out` and `constant` are left half
// filled and must not be used.
bool lp_model_from_mps(const MpsModel& mps, LpModel& out, double& constant) {
    constant = mps.objective_constant;
    // 0 marks an MPS row without a counterpart, which is the case for the objective and the free
    // rows; the later passes skip those.
    std::vector<int> row_of(mps.rows.size(), 0);
    const int obj = out.add_row("OBJ", mps.sense == MpsSense::maximize ? 1 : 2);
    std::vector<double> shift(mps.rows.size(), 0);
    for (size_t r = 0; r < mps.rows.size(); ++r) {
        if (static_cast<int>(r) == mps.objective) continue;
        const MpsRow& row = mps.rows[r];
        if (row.kind == MpsRowKind::free) continue;
        int16_t type = row.kind == MpsRowKind::less ? 3 : row.kind == MpsRowKind::greater ? 5 : 4;
        if (row.ranged && std::isfinite(row.lower()) && std::isfinite(row.upper()) && row.lower() != row.upper())
            type = 6;
        row_of[r] = out.add_row(row.name, type, 0);
    }
    for (size_t j = 0; j < mps.columns.size(); ++j) {
        const MpsColumn& c = mps.columns[j];
        if (!std::isfinite(c.lower)) return false;
        // Only a negative lower bound is shifted. A column in [-3, 4] becomes [0, 7]. With
        // coefficient 2 in a row limited to 5, the shift is -6 and the new limit 5 + 6 = 11; a
        // cost of 4 adds -12 to the constant.
        const double l = c.lower < 0 ? c.lower : 0;
        const float lo = static_cast<float>(c.lower - l);
        const float up = std::isfinite(c.upper) ? static_cast<float>(c.upper - l) : PLUS_INFINITY;
        const int col = out.add_column(c.name, lo, up);
        if (c.cost != 0) out.set(obj, col, c.cost);
        constant += c.cost * l;
        for (const MpsEntry& e : c.entries) {
            if (row_of[static_cast<size_t>(e.row)] == 0) continue;
            out.set(row_of[static_cast<size_t>(e.row)], col, e.value);
            shift[static_cast<size_t>(e.row)] += e.value * l;
        }
    }
    for (size_t r = 0; r < mps.rows.size(); ++r) {
        if (row_of[r] == 0) continue;
        LpRow& row = out.rows[static_cast<size_t>(row_of[r] - 1)];
        const MpsRow& m = mps.rows[r];
        if (row.type == 6) {
            row.lower = static_cast<float>(m.lower() - shift[r]);
            row.upper = static_cast<float>(m.upper() - shift[r]);
        } else {
            row.lower = row.upper = static_cast<float>(m.rhs - shift[r]);
        }
    }
    return true;
}

// The shell looks the program up in PATH and exits with 0 only when it finds it.
bool glpsol_present() { return std::system("command -v glpsol >/dev/null 2>&1") == 0; }

GlpkResult glpsol_solve(const LpModel& model, const std::filesystem::path& work_dir) {
    GlpkResult result;
    const std::filesystem::path mps = work_dir / "model.mps";
    const std::filesystem::path out = work_dir / "glpsol.out";  // glpsol deletes its output file first
    write_file(mps, free_mps(model));
    // The MPS text says nothing about the direction, so it has to go on the command line.
    const bool maximize = model.rows[static_cast<size_t>(model.objective_row() - 1)].type == 1;
    Child child;
    child.program = "/bin/sh";
    child.args = {"-c", "glpsol --freemps '" + mps.string() + "' " + (maximize ? "--max" : "--min") +
                            " --nopresol -w '" + out.string() + "'"};
    run_child(child);
    std::istringstream lines(read_file(out));
    // Two lines of the solution file matter. The first word after "c Status:" is the status; a
    // line such as "s bas 4 2 f f 12" holds the row and column counts, two status letters and then
    // the objective, here 12. Without these lines the result keeps its empty status and 0.
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("c Status:")) {
            std::istringstream w(line.substr(9));
            w >> result.status;
        } else if (line.starts_with("s bas")) {
            std::istringstream w(line.substr(5));
            int rows = 0, cols = 0;
            std::string p, d;
            w >> rows >> cols >> p >> d >> result.objective;
        }
    }
    return result;
}

}  // namespace vx::test
