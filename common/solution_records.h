// The solution records the optimizer appends to VX.DTA after the
// generator's records (list form, one record a line):
//
//   m,n,extent               the generator's first line: the counts
//   ...                      the generator's records (passed over)
//   1,j,value,reduced cost   column j = 1..n
//   2,i,slack value,dual     constraint row i (type 3 or more)
//   the 1Ah end line
//
// VX-PS4 lists them; the import maps them back into the model's terms.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vx {

// Solution record kinds.
inline constexpr long SOLUTION_COLUMN = 1;
inline constexpr long SOLUTION_ROW = 2;

// The solution records the optimizer appended to VX.DTA, by system index.
struct SolutionRecords {
    struct Column {
        bool given = false;
        double value = 0;         // the records' singles, or the answer solved again in double precision
        double reduced_cost = 0;
    };
    struct Row {
        bool given = false;
        double slack = 0;
        double dual = 0;
    };
    std::vector<Column> columns;  // [j], j = 1..n; [0] unused
    std::vector<Row> rows;        // [i], i = 1..m; [0] unused
};

// Reads the records of kinds 1 and 2 from the text of VX.DTA (the
// generator's records and 1Ah bytes between them are passed over). False,
// with the reason, when the text is not a data file or holds no solution.
bool read_solution_records(std::string_view text, SolutionRecords& records, std::string& reason);

}  // namespace vx
