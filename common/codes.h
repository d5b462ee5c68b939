// The codes that several programs of the suite read in the run record and in
// the plan files: one definition each.
//
// Row types: code_table(i) of row i (row_type(i), common/runstate.h), the row
// type of a plan list line (.ML) and the row sense of a data record (kind 6).
//
//   code  name             label       given by
//   -2    ROW_APLY_COST    <APLYcost>  a row entry record's row sense
//   -1    ROW_XFER_COST    <XFERcost>  a row entry record's row sense
//    0    ROW_NULL         <..NULL..>  the default; no part in the optimization (not in VX.MTC)
//    1    ROW_MAXIMIZE     <Maximize>  the objective row when objective_mode is even
//    2    ROW_MINIMIZE     <Minimize>  the objective row when objective_mode is odd
//    3    ROW_LE           <LE>        row sense
//    4    ROW_EQ           <EQ>        row sense; rows a transfer record touches
//    5    ROW_GE           <GE>        row sense
//    6    ROW_RANGE        <RN>        row sense: a lower and an upper right-hand side
//    7    ROW_EQ_LABELLED  <EQ>        row sense (shown like 4)
//
// Types from ROW_LE on are constraints with a right-hand side; the types
// below it show none.
//
// Column status: code_table(basis_base + j) of column j after the optimizer
// (column_status(j), common/runstate.h): 1 at its lower bound, 2 basic, 3 at
// its upper bound.
//
// "No bound" is PLUS_INFINITY (common/start_constants.h), 1E+38 as a program
// single: an upper bound of that value is none.
#pragma once

#include <cstdint>

#include "common/start_constants.h"

namespace vx {

inline constexpr int16_t ROW_APLY_COST = -2;
inline constexpr int16_t ROW_XFER_COST = -1;
inline constexpr int16_t ROW_NULL = 0;
inline constexpr int16_t ROW_MAXIMIZE = 1;
inline constexpr int16_t ROW_MINIMIZE = 2;
inline constexpr int16_t ROW_LE = 3;
inline constexpr int16_t ROW_EQ = 4;
inline constexpr int16_t ROW_GE = 5;
inline constexpr int16_t ROW_RANGE = 6;
inline constexpr int16_t ROW_EQ_LABELLED = 7;

inline constexpr int16_t LOWEST_ROW_TYPE = ROW_APLY_COST;
inline constexpr int16_t HIGHEST_ROW_TYPE = ROW_EQ_LABELLED;
inline constexpr int16_t FIRST_CONSTRAINT_TYPE = ROW_LE;  // rows below it have no right-hand side

inline constexpr int16_t STATUS_AT_LOWER = 1;
inline constexpr int16_t STATUS_BASIC = 2;
inline constexpr int16_t STATUS_AT_UPPER = 3;

}  // namespace vx
