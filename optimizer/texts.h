// The optimizer's own texts, as the planner reads them (08h switches the
// highlight on and off).
#pragma once

#include <string_view>

namespace vx {

// Aborts.
inline constexpr std::string_view ABORT_INTERNAL_ERROR = "<abort> \x08" "INTERNAL ERROR" "\x08" "!!! please report this.";
// The literal is split around 08h because a \x escape takes in every hex digit after it: a word
// starting with A to F or a digit, joined on directly, would change the code. Adjacent pieces
// become one string.
inline constexpr std::string_view ABORT_NO_OBJECTIVE =
    "<abort> \x08" "YOU fail to specify" "\x08" " the Objective Function";
// Stops after "space for " so that one of the two texts below can complete the sentence. Its two
// 08h cancel out, so the second part starts with the highlight off.
inline constexpr std::string_view ABORT_TOO_LARGE = "<abort> \x08" "PROBLEM too LARGE" "\x08" "! space for ";
inline constexpr std::string_view TOO_LARGE_NAMES = "\x08" "NAMES" "\x08" " overflowed";
inline constexpr std::string_view TOO_LARGE_NUMBERS = "\x08" "NUMBERs" "\x08" " overflowed";
// Holds three 08h, so it ends with the highlight on for the variable's name. The END text below
// opens with the fourth, which switches it off before the closing bracket.
inline constexpr std::string_view ABORT_UNBOUNDED = "<abort> \x08" "problem UNBOUNDED" "\x08" "! check the variable: <\x08";
inline constexpr std::string_view ABORT_UNBOUNDED_END = "\x08>";
// A plan that misses a row or a bound of the planner's data beyond the
// tolerance of singles is no optimal plan.
inline constexpr std::string_view ABORT_INACCURATE_ROW = "<abort> \x08" "SOLUTION INACCURATE" "\x08" "! check the row: <\x08";
// Also ends with the highlight on after a third 08h, so the text that follows the name has to
// begin with 08h.
inline constexpr std::string_view ABORT_INACCURATE_COLUMN =
    "<abort> \x08" "SOLUTION INACCURATE" "\x08" "! check the variable: <\x08";

// The objective dialog.
inline constexpr std::string_view DIALOG_HEADING =
    "  \x08" "MULTIPLE Objective" "\x08" " Functions DETECTED!, please select.";
// Twenty visible characters and the 08h make 21, so the blanks take indexes 21 to 33. Any change
// in length here must be carried into DIALOG_NAME_AT.
inline constexpr std::string_view DIALOG_QUESTION_START = "    Obj.Function: = \x08";  // then 13 blanks
// Its 08h ends the highlight that the start text opened. After the 13 blanks the question mark
// stands at index 34 and the N at 37.
inline constexpr std::string_view DIALOG_QUESTION_END = "?\x08 N";
inline constexpr size_t DIALOG_NAME_AT = 21;  // character 22: the first of the 13 blanks
inline constexpr std::string_view DIALOG_ACCEPTED = "yes YES";
inline constexpr std::string_view DIALOG_YES = "YES";

// The frame line of screen 1.
inline constexpr std::string_view STATUS_SETUP = "  ..S E T U P..";
inline constexpr std::string_view STATUS_EVALUATING = "Evaluating variable:";
// The gap between the brackets is six characters wide, indexes 15 to 20, the exact width of
// STATUS_PRIMAL and STATUS_DUAL.
inline constexpr std::string_view STATUS_OPTIMIZATION = "OPTIMIZATION: <      >";
inline constexpr std::string_view STATUS_PRIMAL = "primal";
// Padded with a blank on both sides to six characters, so that it covers "primal" completely when
// written over it.
inline constexpr std::string_view STATUS_DUAL = " dual ";
inline constexpr std::string_view STATUS_ITERATIONS = "iterations:    ";
inline constexpr std::string_view STATUS_WAIT = "[.WAIT!.]";
// Nine characters like STATUS_WAIT, so either one overwrites the other without leaving a remnant.
inline constexpr std::string_view STATUS_DONE = "[.DONE!.]";

// VX.SC3.
inline constexpr std::string_view PLAN_LINE_START = "      ..........master plan no: ";
inline constexpr std::string_view PLAN_LINE_SCENARIO = "   scenario no: ";
inline constexpr std::string_view PLAN_LINE_END = " ............";
inline constexpr std::string_view TRACE_TITLE = "\x08                ***   T R A C E   M E S S A G E S   ***\x08";
inline constexpr std::string_view RAW_TITLE = "\x08                *** R A W   S O L U T I O N (LIST) ***\x08";
// The single 08h at the end leaves the highlight on for what follows; a further 08h must switch it
// off.
inline constexpr std::string_view TRACE_OBJECTIVE = "    Objective function: \x08";
inline constexpr std::string_view TRACE_METHOD = "   method used: \x08";
inline constexpr std::string_view METHOD_PRIMAL_NAME = "PRIMAL WITH BOUNDS";
// The two leading blanks bring it to the 18 characters of the primal name, which keeps both
// right-aligned.
inline constexpr std::string_view METHOD_DUAL_NAME = "  DUAL WITH BOUNDS";
inline constexpr std::string_view TRACE_LINE_START = " ...........";
inline constexpr std::string_view TRACE_PRIMAL_LIST = "\x08   Primal non-zero variables:\x08";
inline constexpr std::string_view TRACE_DUAL_LIST = "\x08    Dual non-zero variables:\x08";
inline constexpr std::string_view TRACE_NONE = "            ..........none...........";
inline constexpr std::string_view TRACE_BASIS_LIST = "\x08   Current basic variables are: \x08";
inline constexpr std::string_view TRACE_AT_UPPER = "   set at its upper bound: <";
inline constexpr std::string_view TRACE_AT_LOWER = "   set at its lower bound: <";
inline constexpr std::string_view TRACE_DUAL_FEASIBLE = "   attempt to established dual feasible: <";
inline constexpr std::string_view REPORT_TITLE_START = "LP.Report.   for Scenario:";
inline constexpr std::string_view REPORT_TITLE_END = "   LP Raw SOLUTION List          ";
inline constexpr std::string_view REPORT_VIEW = "view:0001";

// The final message on row 1.
inline constexpr std::string_view FINAL_OPTIMAL = "..O K A Y! ..optimization yielded an   OPTIMAL  solution.. ";
// 59 characters including the last blank; with the 14 of FINAL_SEE_SCREEN_3 it comes to 73, the
// length of the infeasible message. The extra blanks around OPTIMAL make up for the longer word
// INFEASIBLE.
inline constexpr std::string_view FINAL_SEE_SCREEN_3 = "(see.SCREEN 3)";
inline constexpr std::string_view FINAL_INFEASIBLE =
    "..WARNING! ..optimization yielded an INFEASIBLE solution.. (see.SCREEN 3)";

// Names of the auxiliary columns: the prefix and the row's name.
inline constexpr std::string_view SLACK_PREFIX = "s.";
inline constexpr std::string_view ARTIFICIAL_PREFIX = "a.";

}  // namespace vx
