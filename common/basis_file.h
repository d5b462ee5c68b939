// VX.BAS read back: the optimizer's final basis, by the run record's indices,
// and after an infeasible outcome what the last plan of phase 1 misses (the
// layout is FILE_BASIS's in common/file_set.h).
//
//   m,n                the run record's counts
//   1,j,status         column j = 1..n: 1 at its lower bound, 2 basic, 3 at its upper bound
//   2,i,status         constraint row i = 1..m: 1 at b(i), 2 basic, 3 at its other limit
//   3,i,amount         row i misses its limits by amount (infeasible outcome only)
//   4,j,amount         column j misses its bounds by amount (infeasible outcome only)
//   the 1Ah end line
//
// A file that breaks this layout anywhere (a kind, an index, a status out of
// its range, an amount that is negative or no number) is taken as no file:
// what it would say of the plan cannot be trusted in part.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

inline constexpr long BASIS_COLUMN = 1, BASIS_ROW = 2, BASIS_ROW_SHORTFALL = 3, BASIS_COLUMN_SHORTFALL = 4;
inline constexpr int16_t BASIS_AT_LOWER = 1, BASIS_BASIC = 2, BASIS_AT_UPPER = 3;

// A row's limits or a column's bounds that the last plan misses.
struct BasisShortfall {
    bool is_row = true;
    int16_t index = 0;  // the run record's row i or column j
    double amount = 0;  // by how much, in the planner's terms
};

struct BasisFile {
    int16_t rows = 0;                     // m
    int16_t columns = 0;                  // n
    std::vector<int16_t> column_status;   // [j], j = 1..n: 1 at lower, 2 basic, 3 at upper; 0 not given
    std::vector<int16_t> row_status;      // [i], i = 1..m: 1 at b(i), 2 basic, 3 at the other limit; 0 not given
    std::vector<BasisShortfall> shortfalls;  // in the file's order
};

// False (and `basis` left empty) when the text is not a basis file.
bool basis_file_from_text(std::string text, BasisFile& basis);
// The file itself (a DOS name); false when it is missing or not a basis file.
bool read_basis_file(std::string_view dos_name, BasisFile& basis);

}  // namespace vx
