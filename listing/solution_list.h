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
//   (empty line)
//   08h "   ...V A R I A B L E S...(COLUMNS)" 08h
//   (empty line)
//   " BS " or "    ", key name in 5, " ", shown name in 17, " VL=", value in 12,
//       " RC=", reduced cost in 12                      one line per column
//   (empty line)
//   08h "   ...C O N S T R A I N T S...(ROWS)" 08h
//   (empty line)
//   "    ", shown name in 23, " SL=", slack in 12, " D$=", dual in 12
//                                                       one line per row record
//   (empty line)
//   the legend of the shown names' marks, when the names file gives them
//
// The numbers are the solution records of VX.DTA in the number text with its
// sign position; the names are the system's, and beside them the model's own
// ones from VX.NAM when the plan came from an MPS model. Without the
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

// The lines of the list for the run record as it stands, the data file's text
// and the names file (empty when there is none).
std::string raw_solution_lines(std::string_view data_text, const std::string& names_file);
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
