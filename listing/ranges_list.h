// VX-PS4's list of the sensitivity ranges (VX.RNG, common/range_file.h),
// written after the raw solution list in VX.SC3 whenever the run asked for
// ranging (`ranges on` in the installation's VX-HOST.CON, or VX_RANGES=on for
// the run: `vx solve --ranges`, the session's Alt-R):
//
//   (empty line)
//   08h "   ...R A N G E S...(OF THE BASIS FOUND)" 08h
//   (empty line)
//   "   within its range a cost keeps the basis optimal, a limit keeps it feasible"
//   "   DEGENERATE: a basic variable stands at a bound; another optimal basis ..."
//                                             only for a degenerate basis
//   (empty line)
//   "    ", key name in 5, " ", shown name in 17, " C=", cost in 12,
//       " LO=", lower end in 12, " UP=", upper end in 12
//   "         enters at LO: ", name in 22, " at UP: ", name
//                                             two lines per column
//   (empty line)
//   "    ", shown row name in 23, " B=", limit in 12, " LO=" .., " UP=" ..
//   "         leaves at LO: ", name in 22, " at UP: ", name
//                                             two lines per constraint row
//
// An end without a limit shows as the system's -1E+38 or 1E+38; a row's
// slack or artificial is named by its row; "-" is no variable. Ranges of
// other counts than the run record's (an older run's) are not listed.
#pragma once

#include <string>

namespace vx {

inline constexpr const char* RANGES_TITLE = "\x08   ...R A N G E S...(OF THE BASIS FOUND)\x08";
inline constexpr const char* RANGES_INTRO = "   within its range a cost keeps the basis optimal, a limit keeps it feasible";
inline constexpr const char* RANGES_DEGENERATE =
    "   DEGENERATE: a basic variable stands at a bound; another optimal basis may give other ranges";
inline constexpr const char* RANGES_ENTERS = "         enters at LO: ";
inline constexpr const char* RANGES_LEAVES = "         leaves at LO: ";
inline constexpr const char* RANGES_AT_UP = " at UP: ";

// The lines of the list for the run record as it stands, from the texts of
// VX.RNG and of the names file (each empty when there is none); empty when
// VX.RNG is missing, damaged or of other counts.
std::string ranges_list_lines(std::string ranges_text, std::string names_text);
// The list as VX-PS4 appends it: empty unless the run asked for ranging
// (read_host_settings), else from VX.RNG and VX.NAM of the home path.
std::string run_ranges_lines();

}  // namespace vx
