// VX-PS4, the program after the optimizer: the raw solution list under the
// optimizer's heading in VX.SC3, screen 3, and the hand-back.
//
// The list (appended after the heading, before the file's 1Ah end line),
// after an infeasible outcome (infeasible_row_count > 0) first what the last
// plan of phase 1 misses, from the optimizer's VX.BAS:
//
//   (empty line)
//   08h "   ...I N F E A S I B L E...(LIMITS MISSED)" 08h
//   (empty line)
//   "   no plan meets every limit: the last plan phase 1 tried misses these;"
//   "   the lists below are that plan"
//   (empty line)
//   "    row     ", shown name padded to 23, " missed by", amount
//                                                       one line per row missed
//   "    column  ", key name padded to 5, " ", shown name padded to 17,
//       " missed by", amount                            one line per column missed
//
// (names are padded, never cut: a line must name the row it means), then:
//
//   (empty line)                                        where the model's
//   the convention lines (RAW_CONVENTION ...)           convention differs
//   08h "   ...V A R I A B L E S...(COLUMNS)" 08h         from the records
//   (empty line)
//   " BS " or "    ", key name in K, " ", shown name in N, " VL=", value in 12,
//       " RC=", reduced cost in 12                      one line per column
//   (empty line)
//   08h "   ...C O N S T R A I N T S...(ROWS)" 08h
//   (empty line)
//   "    ", shown name in 23 or more, " SL=", slack in 12, " D$=", dual in 12
//       (the planner's names: key name in K, " ", name in N)
//                                                       one line per row record
//   (empty line)
//   the legend of the shown names' marks, when the names file gives a model's
//
// K is the widest key (at least 5 for columns, 8 for rows): a key is never
// cut; N takes what the 79 columns of a line leave (at least 17 for columns,
// 14 for rows beside a key), and a longer name is cut there.
//
// The numbers are those of the solution records of VX.DTA in the model's
// convention (listing/solution_table.h), in the number text with its sign
// position; the names are the system's keys, and beside them the names the
// planner knows from VX.NAM: the model's own when the plan came from an MPS
// model, the planner's descriptions of a plan in the system's own terms. The
// optimizer's trace above the list keeps the optimizer's convention. Without the
// heading (the optimizer was not asked for the raw solution) no list is
// written; without solution records the list says so. An amount missed is
// the number text of a single, never cut; when VX.BAS is missing, damaged or
// not of this run's counts, the lines of the rows missed say that they are
// not known.
#pragma once

#include <string>
#include <string_view>

namespace vx {

inline constexpr std::string_view RAW_HEADING_MARK = "*** R A W   S O L U T I O N (LIST) ***";
inline constexpr std::string_view RAW_COLUMNS_TITLE = "\x08   ...V A R I A B L E S...(COLUMNS)\x08";
inline constexpr std::string_view RAW_ROWS_TITLE = "\x08   ...C O N S T R A I N T S...(ROWS)\x08";
inline constexpr std::string_view RAW_NO_RECORDS = "            ..........no solution records...........";
inline constexpr std::string_view RAW_LEGEND =
    "   name:lo = measured from its lower bound, name:up = down from its upper bound,";
inline constexpr std::string_view RAW_LEGEND_2 = "   name:+ and name:- = the two halves of a free column";
inline constexpr std::string_view RAW_BASIC_MARK = " BS ";
inline constexpr std::string_view RAW_MISSED_TITLE = "\x08   ...I N F E A S I B L E...(LIMITS MISSED)\x08";
inline constexpr std::string_view RAW_MISSED_INTRO =
    "   no plan meets every limit: the last plan phase 1 tried misses these;";
inline constexpr std::string_view RAW_MISSED_INTRO_2 = "   the lists below are that plan";
inline constexpr std::string_view RAW_MISSED_ROW = "    row     ";
inline constexpr std::string_view RAW_MISSED_COLUMN = "    column  ";
inline constexpr std::string_view RAW_MISSED_BY = " missed by";
inline constexpr std::string_view RAW_MISSED_NONE =
    "            ..........no limit missed beyond the tolerance of singles...........";
inline constexpr std::string_view RAW_MISSED_UNKNOWN =
    "            ..........not known: this run left no final basis...........";
inline constexpr int16_t RAW_REPORT_SCREEN = 3;
// Where the model's convention gives a number another sign or size than the
// optimizer's record.
inline constexpr std::string_view RAW_CONVENTION =
    "   the model's signs: RC = the objective's change per unit the column rises,";
inline constexpr std::string_view RAW_CONVENTION_2 =
    "   D$ = its change per unit the right-hand side rises, SL = to the nearer limit";
inline constexpr std::string_view RAW_CONVENTION_3 =
    "   (the optimizer's trace and VX.DTA: RC = the objective's loss off the bound)";
inline constexpr std::string_view RAW_RANGES_UNKNOWN =
    "   a range row's SL is from its lower limit: the plan's list file is unread";
// A line of the list is at most this wide.
inline constexpr size_t RAW_LINE_WIDTH = 79;

struct SolutionTable;

// The lines of the list for the run record as it stands, the data file's text,
// the names file (empty when there is none) and the text of the plan's list
// file (empty when it cannot be read: a range row's slack then stays the record's).
std::string raw_solution_lines(std::string_view data_text, const std::string& names_file,
                               const std::string& list_text = std::string());
// The list's lines of a table: the convention lines where they are needed,
// the columns, the rows, the legend.
std::string solution_table_lines(const SolutionTable& table);
// The convention lines alone (empty where the table and the records agree).
std::string raw_convention_lines(const SolutionTable& table);
// The lines of what the last plan misses, for the run record as it stands,
// the text of VX.BAS and that of the names file (each empty when there is none).
std::string missed_limits_lines(std::string basis_text, std::string names_text);

// The steps of VX-PS4.
void check_chain_start();          // not started through the chain: end
void bind_solution_screens();               // the screen service
void write_raw_solution_list();    // under the heading in VX.SC3
void show_solution_screen();       // screen 3 shows VX.SC3
[[noreturn]] void hand_back();     // VX-STR, VX-UTL, or the end of a batch chain

}  // namespace vx
