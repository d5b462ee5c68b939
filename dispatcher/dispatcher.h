// VX-MENU, the dispatcher: its steps and the routines they share.
//
// The run of the dispatcher, with the routine that makes each move:
//
//   start ──set_start_constants, probe_service, set_home_path,
//           bind_service, load_environment──► checked     (or a fatal message)
//   checked ──trap_errors_silently, check_tune_file, restore_return_trip──►
//       return trip ──complete_return_trip──► VX-STR / VX-UTL
//       full start  ──full_start──► utility mode: VX-UTL
//                                   normal mode: run_plan_menu
//   plan menu ──menu_key_loop──► Alt-1..Alt-9 on a plan: hand_over_to_session (VX-STR)
//                                Alt-0 / end of input:  end_session (command processor)
//             no usable plan table: hand_over_without_plan_table (VX-STR)
//
// Every routine works on the run record `run` and the few program-local
// values below, as the system's programs do.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// ── Start-up (startup.cpp) ────────────────────────────────────────────────

// Start mode, the result of service_probe; kept for the whole run.
inline constexpr int16_t START_NOT_FOUND = 0;
inline constexpr int16_t START_NORMAL = 1;
inline constexpr int16_t START_UTILITY = 2;
extern int16_t start_mode;

void set_start_constants();           // step 1 (with the tutorial table)
void probe_service();                 // step 2: fatal message 1 when not found
void set_home_path();                 // step 3
void bind_service();                  // step 4: fatal message 2 when the bind fails
void load_environment();              // step 5: fatal message 3 when the file is wrong
void trap_errors_silently();          // step 6
void check_tune_file();               // step 7
bool restore_return_trip();           // step 8: true when a valid swap file was restored
[[noreturn]] void complete_return_trip();  // step 9
void full_start();                    // step 10: returns only in normal mode

// home_path of drive n: "C:\" for 2, "D:\" for 3; empty beyond F:.
std::string home_path_for_drive(int16_t drive);

// Clears the console, shows the message after 15 blanks on the first line
// and ends the program.
[[noreturn]] void show_fatal_message(std::string_view message);

// Reads VX-ENV.CON: status 0, or 1 when its identification is wrong or it is
// missing; fills the environment fields and defines screen 1.
void read_environment();

// Copies a text file line by line into home_path under its own name.
void copy_text_file(std::string_view source);
// Copies records 1 to 75 of system_path + "#TUNE" into home_path.
void copy_tune_file();
void show_title_screen();

// The console attribute of colour `fg` on the text background.
uint8_t console_colour(int fg);

// True when the file can be opened and is not empty (file_has_data); a blank
// name, or one that cannot name a file, is not present.
bool file_present(std::string_view name);

// ── Plan menu and session (plan_menu.cpp, plan_table.cpp, session.cpp) ───

inline constexpr int PLAN_SLOTS = 10;

// The slots filled from the items of the plan table's first line.
struct PlanItems {
    std::array<int16_t, PLAN_SLOTS + 1> slot{};  // slot[1..10]; 0 = empty
    int taken = 0;                               // slots taken, empty ones included
};

// True when the line begins with "plans=", "PLANS=" or "Plans=".
bool plan_table_keyword(std::string_view line);
// The slots of the items after the keyword; a value beyond 16 bits is
// run-time error 6.
PlanItems parse_plan_items(std::string_view items);
// The value of one item: the number it starts with, rounded half away from
// zero, 0 when it starts with none; negatives count as 0.
int16_t plan_item_value(std::string_view item);

// Reads the plan table, fills plan_slot, writes VX.ATB; the slots taken
// (0 also when the table is empty or has no keyword).
int read_plan_table();
[[noreturn]] void run_plan_menu();
void write_plan_prompt();
void menu_key_loop();
[[noreturn]] void end_session();
[[noreturn]] void hand_over_without_plan_table();
[[noreturn]] void hand_over_to_session();

struct PlanNames {
    std::string plan_db_file;
    std::string master_plan_name;
    std::string scenario_name;
};
PlanNames plan_names_for(int16_t plan_number, int16_t scenario_number);
void make_plan_names();
// The one line of a session file for the run record's five session items,
// with its CR LF.
std::string session_line();
// data_path + first five characters of plan_db_file + ".SSS".
std::string session_file_name();
void create_session(std::string_view file);
void open_session(std::string_view file);

// The closing line centred in 80 columns.
std::string centred_closing_line();

// ── Screens and tutorials (tutorials.cpp) ─────────────────────────────────

inline constexpr int TUTORIAL_ENTRIES = 41;  // entry 4 x selection + screen, 0 to 40

void create_tutorial_table();
// Fills the table from home_path + "#SYSM" (once per run).
void fill_tutorial_table();
const std::string& tutorial_entry(int index);
// A name from #SYSM may only name a file inside the system directory.
bool tutorial_name_is_inside(std::string_view name);
// The four-digit page number of a screen shown from line n.
std::string page_number_text(int line);

// The fields a tutorial page may hold, each written {name} in its text and
// shown filled in for the selection: {key} the digit of its Alt key, {plan}
// the plan that key offers (for a free key the lowest plan number that
// neither the plan table nor a plan data base in data_path has yet),
// {plan file} that plan's data base, {plans line} the plan table's first
// line with that plan under that key.
struct TutorialFields {
    std::string key, plan, plan_file, plans_line;
};
TutorialFields tutorial_fields(int selection);
// The page's text with its fields filled in; any other text in braces stays.
std::string fill_tutorial_fields(std::string_view text, const TutorialFields& fields);

void setup_keyboard_screens();
void refresh_screens();
void toggle_tutorials();
void show_tutorial_page(int selection);

}  // namespace vx
