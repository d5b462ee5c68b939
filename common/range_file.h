// VX.RNG: the sensitivity ranges of the optimizer's final basis, for the
// programs after it (VX-PS4's listing). Written by VX-OPT when the host
// settings ask for ranging (optimizer/ranging.h), removed otherwise.
//
// List form, one record a line; numbers are double items, an end without a
// limit is -1E+38 or 1E+38; a variable is k = 1..n for structural column k,
// -i for the slack or artificial column of constraint row i, 0 for none:
//
//   m,n,degenerate            the run record's counts; degenerate 1 when a
//                             basic variable stands at one of its bounds
//   1,j,c,lo,hi,elo,ehi,zlo,zhi
//                             column j = 1..n: its objective coefficient c,
//                             the interval [lo, hi] over which the basis stays
//                             optimal, the variable that enters at lo and at
//                             hi, the objective's value at lo and at hi
//   2,i,b,lo,hi,qlo,qhi,zlo,zhi,dual
//                             constraint row i: the limit it is held at (the
//                             nearer one when its slack is basic), the
//                             interval over which the basis stays feasible,
//                             the variable that leaves at lo and at hi, the
//                             objective there, the row's dual value
//   the 1Ah end line
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

inline constexpr long RANGE_COLUMN = 1, RANGE_ROW = 2;
inline constexpr double RANGE_NONE = 1.0E+38;  // an end without a limit: -RANGE_NONE or RANGE_NONE

struct RangeEnd {
    double limit = 0;       // the end of the interval (+-RANGE_NONE: none)
    int16_t variable = 0;   // entering (a coefficient) or leaving (a right-hand side) there: k, -i, or 0
    double objective = 0;   // the objective's value at that end
};

struct RangeLine {
    int16_t index = 0;      // column j or row i
    double value = 0;       // the coefficient, or the limit the row is held at
    RangeEnd lower, upper;
    double dual = 0;        // rows only
};

struct RangeFile {
    int16_t rows = 0, columns = 0;  // m, n
    bool degenerate = false;
    std::vector<RangeLine> column_ranges;  // columns 1..n in order
    std::vector<RangeLine> row_ranges;     // the constraint rows in order
};

// The file's text (CR LF lines, the 1Ah end line last).
std::string range_file_text(const RangeFile& ranges);
// False (and `ranges` left empty) when the text breaks the layout anywhere.
bool range_file_from_text(std::string text, RangeFile& ranges);

}  // namespace vx
