// Linear programs as the end-to-end tests hold them, apart from the system:
// the model's data in double precision, written out as free MPS in the
// system's conventions or in GLPK's, read back from MPS text by a small
// reader of the tests' own, solved by glpsol, and an answer of vx solve
// checked against the model's data (the optimality certificate below).
//
// The certificate, for an answer with status "optimal" (sigma = +1 for a
// minimum, -1 for a maximum, d_j = c_j - sum_i a_ij y_i, TOL = 1E-06):
//   1. every column of the model is reported once, every row once;
//   2. every value lies within its bounds, to TOL x max(1, |bound|);
//   3. every row's activity, recomputed from the values, lies within the
//      row's limits and equals the reported activity, to
//      TOL x max(1, |limit|, sum_j |a_ij x_j|);
//   4. every reported reduced cost equals d_j recomputed from the reported
//      duals, to TOL x max(1, |c_j|, sum_i |a_ij y_i|);
//   5. sigma d_j >= 0 for a column at its lower bound only, <= 0 at its upper
//      bound only, = 0 strictly between its bounds (a free column included);
//   6. sigma y_i >= 0 for a row at its lower limit only, <= 0 at its upper
//      limit only, = 0 strictly inside; a dual is measured by what it adds to
//      the reduced costs, |y_i| x max_j |a_ij| against TOL x max(1, max_j |c_j|),
//      so that a row multiplied by 1E+03 is held to the same test;
//   7. the reported objective equals c x + constant, to
//      TOL x max(1, |c x + constant|, sum_j |c_j x_j|).
// Together, 2 to 6 are primal feasibility, dual feasibility and
// complementary slackness: the answer is an optimum of the model.
#pragma once

#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace vx::test {

constexpr double LP_INFINITY = std::numeric_limits<double>::infinity();

struct LpRow {
    std::string name;
    char kind = 'L';     // 'L', 'G' or 'E', as the ROWS section says
    double rhs = 0;
    bool ranged = false;  // a RANGES entry exists
    double range = 0;     // the RANGES value, its sign as written

    // The row's limits by the MPS rules for RHS and RANGES.
    double lower() const;
    double upper() const;
};

struct LpColumn {
    std::string name;
    double cost = 0;
    double lower = 0;
    double upper = LP_INFINITY;
    bool free_as_mi = false;   // no bounds at all written as MI rather than FR
    bool upper_alone = false;  // a negative upper bound without a lower one written as UP alone
};

struct LpEntry {
    int row;     // index into rows
    int column;  // index into columns
    double value;
};

struct LpModel {
    std::string name = "model";
    std::string objective_name = "obj";
    bool maximize = false;
    bool sense_by_option = false;  // --max on the command line instead of OBJSENSE
    double constant = 0;           // added to c x
    std::vector<LpRow> rows;
    std::vector<LpColumn> columns;
    std::vector<LpEntry> entries;
};

// The shortest decimal text that reads back as exactly `v`.
std::string lp_number(double v);

// Free MPS in the system's conventions (the objective row's right-hand side
// is the constant with its sign turned, a negative UP alone takes the lower
// bound away, OBJSENSE unless the sense goes by option).
std::string mps_for_vx(const LpModel& m);
// The same model in GLPK's conventions: the constant as the objective row's
// right-hand side, every missing lower bound written MI, no OBJSENSE.
std::string mps_for_glpk(const LpModel& m);

// Reads free MPS in the system's conventions (the tests' own texts: NAME,
// OBJSENSE, ROWS, COLUMNS, RHS, RANGES, BOUNDS with a set name, ENDATA).
// Throws std::runtime_error with the line for what it does not take.
LpModel parse_mps(const std::string& text);

// The arguments of vx solve for the model file: the file, --json, --max when
// the sense goes by option, --dual for the dual method.
std::vector<std::string> solve_args(const LpModel& m, const std::string& file, bool dual);

// glpsol's answer for the model (primal simplex, no presolver), read from its
// solution file (-w).
struct GlpkAnswer {
    std::string status;  // "optimal", "infeasible", "unbounded", else "pstat/dstat" as written
    double objective = 0;
    std::vector<double> row_activity, row_dual;        // in row order
    std::vector<double> column_value, column_reduced;  // in column order
    std::string log;                                   // glpsol's standard output
};
bool glpsol_available();
GlpkAnswer run_glpsol(const TempDir& dir, const LpModel& m);
// The same for a model text already in GLPK's conventions.
GlpkAnswer run_glpsol_on(const TempDir& dir, const std::string& mps_text, bool maximize);
// The same for a model file of GLPK's conventions, in fixed (--mps) or free
// form; integer columns are solved as the LP relaxation (--nomip). The status
// is empty when glpsol wrote no answer.
GlpkAnswer run_glpsol_file(const TempDir& dir, const std::string& path, bool fixed_form, bool maximize);

// The faults of an optimal answer of vx solve against the certificate above;
// empty when the answer is an optimum of the model.
std::vector<std::string> certify_optimum(const LpModel& m, const nlohmann::json& answer, double tol = 1e-6);

// The faults of an infeasible answer of vx solve: the objective is null, and
// "violated" lists at least one row or column of the model, each with a
// positive amount, in the model's own names.
std::vector<std::string> check_infeasible(const LpModel& m, const nlohmann::json& answer);

// The faults, one per line.
std::string fault_lines(const std::vector<std::string>& faults);

}  // namespace vx::test
