// The dispatcher's own texts, exactly as the system shows or writes them.
// Kept together so that they can be compared at a glance; the names of the
// files and programs are those of common/file_set.h.
#pragma once

#include <string_view>

#include "common/file_set.h"

namespace vx {

// Fatal start-up messages, each shown after FATAL_INDENT blanks on the first
// line of a cleared console.
inline constexpr int FATAL_INDENT = 15;
inline constexpr std::string_view FATAL_NOT_ACTIVATED = "..VORTALINEs  CONFIG.SYS  ..not ACTIVATED!!";
inline constexpr std::string_view FATAL_BAD_INSTALL = "..VORTALINEs  INITIALIZATION error, bad INSTALL!!";
inline constexpr std::string_view FATAL_ENV_NOT_FOUND = "..VORTALINEs  VX-ENV.CON  ..not FOUND!!";

// The identification at the start of record 50 of the environment file.
inline constexpr std::string_view ENVIRONMENT_ID = "VORTALINE-ENV01";

// Title screen.
inline constexpr std::string_view TITLE_TUNE_BEFORE_LOGO =
    "MBL1T200L1N28N35N40N47L4N0N56L1N55N0L1N28N35N40N47L4N0N59L1N61N0";
inline constexpr std::string_view TITLE_TUNE_AFTER_LOGO = "L4N49N51L2N52N54N0L4N56N57L2N59L4N56N57L1N59N61N63N64";
inline constexpr std::string_view TITLE_FIRST_WORD = "THE";
inline constexpr std::string_view TITLE_PRODUCT = "V O R T A L I N E";
inline constexpr std::string_view TITLE_SERIES = "\xCD\xCD\xCD series: A \xCD\xCD\xCD";
inline constexpr std::string_view TITLE_SUBTITLE = "PROFIT OPTIMIZATION SYSTEM";

// Screen 1 during start-up and in utility mode.
inline constexpr std::string_view STARTUP_NOTICE = "     WAIT!!           VORTALINE  SYSTEM  Initialization";
inline constexpr std::string_view UTILITY_TITLE = "VORTALINE    UTILITY  Operations   M E N U";

// Plan menu.
inline constexpr std::string_view PLAN_TABLE_NOTICE = "VORTALINE   DISPATCHER  Initialization  (VX-TBL)";
inline constexpr std::string_view MENU_TITLE = "VORTALINE    Application DISPATCHER   M E N U";
inline constexpr std::string_view PLAN_PROMPT = " ..PLAN select:";
inline constexpr std::string_view PLAN_PROMPT_DIGIT = " ..PLAN select: ";  // followed by the digit pressed
inline constexpr std::string_view TUTORIAL_REMINDER = "Tutorial ON/OFF switch =(alt)-H";
inline constexpr int TUTORIAL_REMINDER_COLUMN = 30;
inline constexpr std::string_view CLOSING_LINE = "DONE WITH  (V O R T A L I N E)   OPTIMIZED PLANNING ANALYSIS";
inline constexpr int CLOSING_ROW = 24;

// Screens and tutorials.
inline constexpr std::string_view KEYBOARD_CAPTION = "      VORTALINE   Keyboard  LAYOUT";
inline constexpr std::string_view TUTORIAL_PAGE_NOTICE = "     TUTORIAL Messages  (Atl)-H to disable";
inline constexpr std::string_view PAGE_INDICATOR = "view:";
inline constexpr int PAGE_INDICATOR_COLUMN = 70;

// The name that gives a screen no file: 30 blanks.
inline constexpr std::string_view NO_FILE_NAME = "                              ";


// The system text files copied to the home drive at a full start, in order.
inline constexpr std::string_view SYSTEM_TEXT_FILES[] = {FILE_TUTORIAL_TABLE, FILE_MENU, FILE_UTILITY_TEXT,
                                                         FILE_EDIT_TEXT, FILE_KEYBOARD};

}  // namespace vx
