// The programs of the suite and the files of the system, named in one place.
// Where a file lives: home = home_path (the root of the screen service's
// drive), data = data_path, system = system_path, current = the current
// directory. Every format is owned by one program (comment beside each name).
#pragma once

#include <cstdint>
#include <string_view>

namespace vx {

// Programs (file names without extension, looked up in the current directory).
inline constexpr std::string_view PROGRAM_MENU = "VX-MENU";  // dispatcher
inline constexpr std::string_view PROGRAM_GEN = "VX-GEN";    // tableau generator
inline constexpr std::string_view PROGRAM_OPT = "VX-OPT";    // optimizer
inline constexpr std::string_view PROGRAM_STR = "VX-STR";    // application session (stand-in)
inline constexpr std::string_view PROGRAM_UTL = "VX-UTL";    // utility menu (stand-in)
inline constexpr std::string_view PROGRAM_PS4 = "VX-PS4";    // follows the optimizer (stand-in)

// Hand-off codes (handoff_code, handoff_arg, return_flag).
inline constexpr int16_t HANDOFF_NEW_SESSION = 99;  // handoff_code: a new session from the dispatcher
inline constexpr int16_t HANDOFF_UTILITY_MENU = 6;  // handoff_code: show the utility menu
inline constexpr int16_t HANDOFF_ARG_FROM_MENU = 8; // handoff_arg with 6: from the dispatcher in utility mode
inline constexpr int16_t RETURN_FROM_TRIP = 1;      // return_flag: back from a return trip
inline constexpr int16_t RETURN_FROM_ABORT = 99;    // return_flag: back after an abort
inline constexpr int16_t HANDOFF_ARG_BATCH = 77;    // handoff_arg: a batch chain (vx solve); it ends in VX.END

// Files.
inline constexpr std::string_view FILE_ENVIRONMENT = "VX-ENV.CON";  // current; random, 64-byte records (dispatcher)
inline constexpr std::string_view FILE_SWAP = "VX.SWP";             // home; random, 34-byte records (common/swap.h)
inline constexpr std::string_view FILE_CONTINUE = "CONTINUE.BAT";   // current; text (below)
inline constexpr std::string_view FILE_PLAN_TABLE = "VX-TBL";       // data; text (dispatcher menu)
inline constexpr std::string_view FILE_MENU_TEXT = "VX.ATB";        // home; text (dispatcher menu)
inline constexpr std::string_view FILE_SESSION = "SESSION";         // data; text, one line (dispatcher menu)
inline constexpr std::string_view SESSION_EXTENSION = ".SSS";       // data; P + plan + .SSS (dispatcher menu)
inline constexpr std::string_view FILE_SCREEN1 = "VX.SC1";          // home; text of screen 1 after a return trip
inline constexpr std::string_view FILE_UTILITY_SCREEN = "VX.SCU";   // home; text of screen 1 under the utility menu
inline constexpr std::string_view FILE_TUNES = "#TUNE";             // system, copied to home; 64-byte records
inline constexpr std::string_view FILE_TUTORIAL_TABLE = "#SYSM";    // system, copied to home; text
inline constexpr std::string_view FILE_MENU = "#MENU";              // system, copied to home; not read here
inline constexpr std::string_view FILE_UTILITY_TEXT = "#UTLT";      // system, copied to home; not read here
inline constexpr std::string_view FILE_EDIT_TEXT = "#EDIT";         // system, copied to home; not read here
inline constexpr std::string_view FILE_KEYBOARD = "#KEYBD";         // system, copied to home; text
inline constexpr std::string_view FILE_BLANK = "#BLANK";            // system; tutorial page
inline constexpr std::string_view FILE_TUTORIAL_FILLED = "VX.TU";     // home; + screen 1 to 4: a tutorial page with its fields filled in (dispatcher)
inline constexpr std::string_view FILE_DATA = "VX.DTA";             // home; list file (generator, optimizer)
inline constexpr std::string_view FILE_ACTIVE_MATRIX = "VX.MTC";    // home; random (generator)
inline constexpr std::string_view FILE_MATRIX_STORE = "VX.MAT";     // home; matrix store file (matrix store)
inline constexpr std::string_view FILE_NAME_LIST = "VX.LST";        // home; list file (generator)
inline constexpr std::string_view FILE_TABLEAU_REPORT = "VX.SC4";   // home; text (generator)
inline constexpr std::string_view FILE_SOLUTION_REPORT = "VX.SC3";  // home; text (optimizer)
inline constexpr std::string_view FILE_SOLUTION_LIST_NEW = "VX.SCL";  // home; VX.SC3 with the raw list, until it replaces it (VX-PS4)
inline constexpr std::string_view FILE_MODEL_NAMES = "VX.NAM";      // home; list file: the names the planner knows (import, session)
// home; list file: the optimizer's final basis after a normal end (below)
//   m,n                 the run record's counts
//   1,j,status          structural column j = 1..n: 1 at its lower bound, 2 basic, 3 at its upper bound
//   2,i,status          constraint row i: 1 held at its limit b(i), 2 its slack or artificial basic,
//                       3 held at its other limit (a range row's slack at its upper bound)
//   3,i,amount          infeasible outcome only: constraint row i misses its limits by amount (a double)
//   4,j,amount          infeasible outcome only: column j misses its bounds by amount
//   the 1Ah end line. Read by the batch run (tools/), which answers in the model's double precision.
inline constexpr std::string_view FILE_BASIS = "VX.BAS";
inline constexpr std::string_view FILE_RANGES = "VX.RNG";       // home; list file: the final basis's sensitivity ranges (common/range_file.h)
inline constexpr std::string_view FILE_BATCH_END = "VX.END";        // home; the run record at a batch chain's end (hand-off layout)
inline constexpr std::string_view PLAN_LIST_EXTENSION = ".ML";      // data (master plan) or home (scenario)
inline constexpr std::string_view PLAN_MATRIX_EXTENSION = ".MT";    // data (master plan) or home (scenario)
// A plan's new list and matrix file while they are written, beside the old
// pair, which they replace only when both are complete (generator).
inline constexpr std::string_view PLAN_LIST_PENDING_EXTENSION = ".ML$";
inline constexpr std::string_view PLAN_MATRIX_PENDING_EXTENSION = ".MT$";
inline constexpr std::string_view SCENARIO_EXTENSION = ".DTA";     // data; scenario name + .DTA: its data records (session)
inline constexpr std::string_view RESULTS_EXTENSION = ".SCN";      // data; P + plan + .SCN: outcomes of its scenarios (session)
inline constexpr std::string_view KEPT_LIST_EXTENSION = ".SOL";    // data; scenario name + .SOL: its last solution list (session)
inline constexpr std::string_view FILE_SESSION_VIEW = "VX.SCV";    // home; text: a kept list or a comparison, in screen 3 (session)
inline constexpr std::string_view DEVICE_PRINTER = "LPT1:";         // line width 132; a no-op on this host

// The batch hand-off file as the dispatcher writes it when the session ends.
inline constexpr std::string_view CONTINUE_LINE_1 = "echo on";
inline constexpr std::string_view CONTINUE_LINE_2 =
    "rem          ..............B A C K   T O   D O S ..............";

// Writes CONTINUE.BAT in the current directory with exactly its two lines.
void write_continue_bat();

}  // namespace vx
