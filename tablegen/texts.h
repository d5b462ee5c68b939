// The generator's own texts, exactly as the system shows or writes them
// (08h switches the highlight on and off). Kept together so that they can be
// compared at a glance; the names of files and programs are those of
// common/file_set.h.
#pragma once

#include <string_view>

#include "common/data_keys.h"

namespace vx {

// Abort messages.
inline constexpr std::string_view MESSAGE_MALFORMED =
    "<abort> \x08" "ERROR (internal EQUATION is malformed)" "\x08" ", verify data!";
inline constexpr std::string_view MESSAGE_DATA_ERROR =
    "<abort> \x08" "ERROR detected in DATA" "\x08" " (see.SCREEN 2), correct!";
inline constexpr std::string_view MESSAGE_NOT_OPTIMIZED =
    "<abort> \x08" "ERROR, Equation SETUP" "\x08" ", master PLAN not yet OPTIMIZED!";
inline constexpr std::string_view MESSAGE_NAMES_OVERFLOW =
    "<abort> \x08" "PROBLEM too LARGE" "\x08" "! space for " "\x08" "NAMEs" "\x08" " overflowed";
// The matrix overflow message is the store's MATRIX_OVERFLOW_MESSAGE (matrix/matrix.h).

// Frame line of screen 1 (texts and their columns).
inline constexpr std::string_view STATUS_PASS_2 = "TABLEAU-GEN. PASS 2";
inline constexpr int16_t STATUS_PASS_2_COLUMN = 2;
inline constexpr std::string_view STATUS_COUNTS = "equations:      variables:    ";
inline constexpr int16_t STATUS_COUNTS_COLUMN = 48;
inline constexpr std::string_view STATUS_CREATING_MASTER = "(Creating master PLAN)";
inline constexpr std::string_view STATUS_UPDATING_MASTER = "(Updating master PLAN)";
inline constexpr std::string_view STATUS_NEW_MATRIX = "(Creating  NEW matrix)";
inline constexpr int16_t STATUS_PHASE_COLUMN = 22;
inline constexpr int16_t STATUS_ROWS_COLUMN = 58;
inline constexpr int16_t STATUS_COLUMNS_COLUMN = 74;
inline constexpr int16_t STATUS_BLANK_COLUMN = 1;

// Names built from keys (the prefixes of key names and rows: common/data_keys.h).
inline constexpr std::string_view RHS_COLUMN = "*RHS*";
// Rows whose prices are transferred begin with one of these.
inline constexpr std::string_view PRICE_ROW_DEMAND = "demand#";
inline constexpr std::string_view PRICE_ROW_APPLY = "apply$#";

// Labels of the data kinds 1 to 9 (19 characters each), for the warnings.
inline constexpr std::string_view DATA_KIND_LABEL[10] = {
    "",
    "       price data: ",
    "       cost  data: ",
    "   low limit data: ",
    "  high limit data: ",
    "   fix limit data: ",
    " range limit data: ",
    "  binary variable: ",
    " integer variable: ",
    "semi-con.variable: ",
};

// Labels of the row types -2 to 7 (index = type + 2).
inline constexpr std::string_view ROW_TYPE_LABEL[10] = {
    "<APLYcost>", "<XFERcost>", "<..NULL..>", "<Maximize>", "<Minimize>",
    "<LE>",       "<EQ>",       "<GE>",       "<RN>",       "<EQ>",
};

// The warning for a column that the master plan lacks.
inline constexpr std::string_view WARNING_HEAD = "\x08" "..warning..: resource no: ";
inline constexpr std::string_view WARNING_TAIL = " was not previously defined in MASTER PLAN" "\x08";
inline constexpr std::string_view WARNING_DETAIL = "........... ";

// The tableau report.
inline constexpr std::string_view REPORT_HEADING_1 = "      ..........master plan no: ";
inline constexpr std::string_view REPORT_HEADING_2 = "   scenario no: ";
inline constexpr std::string_view REPORT_HEADING_3 = " ............";
inline constexpr std::string_view REPORT_TITLE_MASTER = ".....master plan.....";
inline constexpr std::string_view REPORT_TITLE_UPDATED = "....updated master...";
inline constexpr std::string_view REPORT_MATRIX = "  M A T R I X   (T A B L E A U)";
inline constexpr std::string_view REPORT_VARIABLES = "...V A R I A B L E S...(COLUMNS) = ";
inline constexpr std::string_view REPORT_CONSTRAINTS = "...C O N S T R A I N T S..(ROWS) = ";
inline constexpr std::string_view REPORT_BOUNDS = "...B O U N D S..(VARIABLES WITH LIMITS)...";
inline constexpr std::string_view REPORT_UNBOUNDED = "      ALL VARIABLES!!    U N B O U N D E D";
inline constexpr std::string_view REPORT_EQUATIONS = "...E Q U A T I O N S..(BY CONSTRAINTS)...";
inline constexpr std::string_view REPORT_ROW = " ROW: ";
inline constexpr std::string_view REPORT_RHS = "RHS= ";
inline constexpr std::string_view REPORT_NAME_LEAD = " : ";
inline constexpr std::string_view REPORT_NAME_SEPARATOR = ": ";
inline constexpr std::string_view REPORT_NO_BOUND = "..none..";
inline constexpr std::string_view REPORT_TERM_LEAD = "   ";
inline constexpr int REPORT_NAME_FIELD = 13;
inline constexpr int REPORT_NAMES_PER_LINE = 5;
inline constexpr int REPORT_BOUND_WIDTH = 24;
inline constexpr size_t REPORT_LINE_WIDTH = 72;

// Screen 4 with the report.
inline constexpr std::string_view REPORT_SCREEN_TITLE_1 = "LP.Report.   for Scenario:";
inline constexpr std::string_view REPORT_SCREEN_TITLE_2 = "   Matrix TABLEAU List";
inline constexpr size_t REPORT_SCREEN_TITLE_BLANKS = 10;
inline constexpr size_t REPORT_SCREEN_TITLE_WIDTH = 54;
inline constexpr std::string_view REPORT_SCREEN_VIEW = "view:0001";
inline constexpr int16_t REPORT_SCREEN_VIEW_COLUMN = 70;

}  // namespace vx
