// Sensitivity ranges of the optimizer's final basis in the model's own terms
// and double precision, for the batch run's report (vx solve --ranges).
//
// The basis is the optimizer's (VX.BAS, mapped to the model's columns and
// rows as the solution is: a mirrored column's bounds turned over, a split
// column basic when a half is, a row held as a bound nonbasic at its limit
// with its column basic in its place). The ranges are those of the model as
// its own numbers state it, each variable between its own bounds and each
// row's activity r_i = a_i x between its limits:
//
//   B         the basic columns' entries and, for a basic row, -e_i
//   pi        B' pi = c_B; d_j = c_j - pi' a_j, a row's d = pi_i
//   c_j       nonbasic: one end infinite, the other where d_j changes sign (j
//             enters there); basic at position u: alpha_uk = (B^-1 a_k)_u for
//             every nonbasic k that is not fixed, and the coefficient moves
//             until the first d_k - delta alpha_uk changes sign (k enters)
//   a limit   of a nonbasic row i: the basic values move by delta B^-1 e_i;
//             the first to reach a bound of its own leaves; the objective
//             moves by pi_i delta. A basic row's limit may move up to its
//             activity (and away without end); it leaves there itself.
//
// The model's row and column sense are GLPK's: a minimised objective needs
// d >= 0 at a lower bound and d <= 0 at an upper one, a maximised one the
// opposite; a free nonbasic column keeps d = 0, a fixed one any d.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "common/basis_file.h"
#include "common/runstate.h"
#include "models/plan_import.h"

namespace vx {

struct ModelRangeEnd {
    double limit = 0;      // the end of the interval; +-infinity: none
    std::string variable;  // the model's name of the variable that enters (leaves) there; empty: none
    double objective = 0;  // the objective's value there (+-infinity when it grows without end)
};

struct ModelRange {
    double value = 0;      // the coefficient, or the limit the row is held at
    ModelRangeEnd lower, upper;
    double dual = 0;       // rows only: pi_i
    bool known = false;    // false for the objective row and for free rows
};

struct ModelRanges {
    bool degenerate = false;                // a basic variable stands at one of its bounds
    std::vector<ColumnStatus> column_status;  // per model column
    std::vector<ColumnStatus> row_status;     // per model row: basic, at_lower, at_upper (the objective: basic)
    std::vector<ModelRange> columns;        // per model column: its cost's range
    std::vector<ModelRange> rows;           // per model row: the range of the limit it is held at
};

// False with the reason when the basis does not fit the model or cannot be
// solved. `solution` is the mapped (and refined) solution of the same run.
bool plan_model_ranges(const PlanImport& plan, const RunState& after, const BasisFile& basis,
                       const ModelSolution& solution, ModelRanges& ranges, std::string& reason);

}  // namespace vx
