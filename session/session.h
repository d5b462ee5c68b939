// VX-STR, the session program, and what it shares with the utility program:
// a plan's scenarios turned into the generator's input, the outcomes of the
// scenarios, and the return trip through the command processor.
//
// The run of the session program, with the routine that makes each move:
//
//   hand-over ──bind_session──► bound           (home_drive 0: ends at once)
//   bound ──take_hand_over──► what the hand-over says:
//       handoff_code 99        a new session from the dispatcher
//       return_flag 1          back from a return trip (the editor)
//       return_flag 99         back after an abort of the generator or optimizer
//       HANDOFF_SCENARIO_RUN   back from VX-PS4 after a run: its outcome recorded
//   ──show_session──► screen 1: the plan, its scenarios, the keys
//   ──session_key_loop──►
//       Alt-1..Alt-9  optimize_scenario ──start_program──► VX-GEN (or an error shown)
//       Alt-R         the chosen scenario again, VX_RANGES=on for its chain
//                     (ask_ranges_for_chain; put back by take_hand_over, or
//                     at once when the scenario is refused)
//       Alt-E         edit_scenario ──save_swap, CONTINUE.BAT──► command processor
//       Alt-0         leave_session ──► VX-MENU (plan menu), or the end of the
//                     system when there is no plan menu to go back to
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/shown_names.h"
#include "listing/solution_table.h"
#include "models/native_plan.h"

namespace vx {

// ── Texts of the session program ──────────────────────────────────────────

inline constexpr std::string_view SESSION_TITLE = "VORTALINE    Application SESSION   P L A N";
inline constexpr std::string_view SESSION_PROMPT = " ..SCENARIO select:";
inline constexpr std::string_view SESSION_PROMPT_DIGIT = " ..SCENARIO select: ";  // and the digit
// After "scenario s: INFEASIBLE" in the session's message: no objective, where to look.
inline constexpr std::string_view INFEASIBLE_MESSAGE_END = ", no plan meets every limit (F3: the limits missed)";
// The optimizer's abort of an unbounded objective, as its box shows it, and
// the session's message of it (the column between the two).
inline constexpr std::string_view UNBOUNDED_MARK = "problem UNBOUNDED";
inline constexpr std::string_view UNBOUNDED_MESSAGE = "UNBOUNDED, the objective grows without limit along ";
inline constexpr std::string_view UNBOUNDED_MESSAGE_END = " (F9: the optimizer's message)";
// The outcome of a scenario whose master plan its data have left behind.
inline constexpr std::string_view STALE_OUTCOME_TEXT = "out of date: the master plan changed";
inline constexpr std::string_view NO_DATA_FILE_TEXT = "no data file yet (Alt-E)";
// After the outcome of an optimal run that Alt-R asked ranges of.
inline constexpr std::string_view RANGES_MESSAGE_END = ", with its ranges (F3)";
inline constexpr std::string_view NO_PLAN_TEXT = "no plan: the plan table offers none and there is no SESSION file";

// handoff_code of a run the session or the utility program starts: VX-PS4
// (or the generator, from the utility menu) hands back with it unchanged.
inline constexpr int16_t HANDOFF_SCENARIO_RUN = 4;
// Scenarios a session offers under Alt-1 to Alt-9.
inline constexpr int SCENARIO_LAST = 9;

// ── The plan and its scenarios (session_plan.cpp) ─────────────────────────

// data_path + plan_db_file.
std::string plan_database_name();
// The data file of scenario s: the plan database for the master plan,
// data_path + "Pnnnn-ss.DTA" for the others.
std::string scenario_data_name(int scenario);
// The plan's entry of the plan table: its name and description lines
// (empty when the plan table does not describe it).
struct PlanTableEntry {
    std::string name;
    std::vector<std::string> description;
};
PlanTableEntry plan_table_entry(int plan_number);
// The NAME and TEXT lines of a plan in the system's own terms, for a plan
// that the plan table does not describe (empty for an MPS model).
PlanTableEntry plan_own_entry();
// True when the plan table offers a plan menu to go back to.
bool plan_menu_available();

// Turns the current scenario into the generator's input: the names into the
// run record, the records into home_path + VX.DTA. False with the reason
// (file, line) in `error`; nothing of the run record is changed then.
bool prepare_scenario(std::string& error);
// The planner's names of a plan in the system's own terms: each column's and
// row's description beside its key, the objective row (by `label`) named as
// the plan names it. VX.NAM holds them while the plan is in hand.
ShownNames planner_names(const NativePlan& plan, const std::string& label);
// Reads the current scenario's data file and its plan without writing
// anything: true when the generator could take them; `records` gets their
// count.
bool check_scenario(std::string& error, size_t& records);

// ── The master plan's stamp (session_master.cpp) ──────────────────────────

// data_path + master_plan_name + this: the fingerprints of the plan database
// the master plan was made from and of its .ML and .MT files.
inline constexpr std::string_view MASTER_STAMP_EXTENSION = ".MF";
// home_path + this: the plan database's fingerprint while scenario 1 runs.
inline constexpr std::string_view MASTER_PENDING_FILE = "VX.MFP";
// The master plan's list and matrix files are there.
bool master_plan_made();
// They were made from the plan database as it stands now.
bool master_plan_current();
// At the start of a run of scenario 1; when it comes back from VX-PS4; when
// it comes back aborted.
void note_master_plan_run();
void record_master_plan_made();
void drop_master_plan_note();
// Why scenario s cannot run over a master plan that is out of date.
std::string stale_master_text(int scenario);

// ── Outcomes of the scenarios (session_results.cpp) ───────────────────────

enum class Outcome : int16_t { none = 0, infeasible = 1, unbounded = 2, optimal = 3, aborted = 99 };

struct ScenarioResult {
    int scenario = 0;
    Outcome outcome = Outcome::none;
    float objective = 0;
    int iterations = 0;
};

// data_path + first five characters of plan_db_file + ".SCN".
std::string results_file_name();
std::vector<ScenarioResult> read_results();
void record_result(const ScenarioResult& result);
// An edited scenario has no outcome until it runs again; an edited master
// plan takes every scenario's.
void forget_results(int scenario);
// The outcome as the session's screen shows it.
std::string outcome_text(Outcome outcome);

// ── The kept solution lists (session_lists.cpp) ───────────────────────────

inline constexpr std::string_view KEPT_NONE_TEXT = "no solution kept: optimize it first (Alt-";
inline constexpr std::string_view KEPT_STALE_TEXT =
    "out of date: the master plan changed since (optimize scenario 1 again, Alt-1)";
inline constexpr std::string_view COMPARE_COLUMNS_TITLE = "columns: value";
inline constexpr std::string_view COMPARE_SLACKS_TITLE = "rows: slack";
inline constexpr std::string_view COMPARE_DUALS_TITLE = "rows: dual";
inline constexpr std::string_view COMPARE_NONE_DIFFER = "the same in both";
inline constexpr std::string_view COMPARE_CONVENTION =
    "   the model's signs: a dual is the objective's change per unit the limit rises";
// On the frame line while the second scenario of a comparison is awaited.
inline constexpr std::string_view COMPARE_PROMPT = " ..COMPARE scenario ";
inline constexpr std::string_view COMPARE_PROMPT_END = " with scenario (1..9): ";

// A scenario's last solution: its outcome and its table.
struct KeptList {
    ScenarioResult result;
    SolutionTable table;
};
// data_path + the scenario's name + KEPT_LIST_EXTENSION.
std::string kept_list_name(int scenario);
void keep_solution_list(const KeptList& list);
// False when the scenario has none (or it cannot be read).
bool read_kept_list(int scenario, KeptList& list);
// The scenario's list goes; scenario 1's takes every list of the plan.
void drop_kept_list(int scenario);
// What screen 3 shows of them.
std::vector<std::string> kept_list_lines(int scenario);
std::vector<std::string> comparison_lines(int s, int t);
void show_kept_list(int scenario);
void show_comparison(int s, int t);

// ── The session program (session.cpp) ─────────────────────────────────────

void bind_session();
void take_hand_over();
void show_session();
enum class SessionChoice { optimize, edit, leave };
SessionChoice session_key_loop(int& scenario);
// Returns only when the scenario cannot be run; a ranging asked for its run
// (Alt-R) is dropped then.
void optimize_scenario(int scenario);
[[noreturn]] void edit_scenario();
[[noreturn]] void leave_session();

// ── The return trip (session_trip.cpp) ────────────────────────────────────

// Saves the swap file and writes CONTINUE.BAT with the editor's line for
// `dos_file` and the dispatcher's start (with "/0" in utility mode), then
// ends the program: the command processor runs the editor and the dispatcher
// restores the session.
[[noreturn]] void return_trip_to_edit(const std::string& dos_file, bool utility_mode);
// The lines of that CONTINUE.BAT.
std::vector<std::string> return_trip_lines(const std::string& dos_file, bool utility_mode);
// A scenario file made for the planner's first edit: a remark of what it is.
void create_scenario_file(const std::string& dos_file, int scenario);

// Starts the next program of the chain; returns only when it cannot be
// started, with the reason in session_message.
void start_next(std::string_view program);

// The line of the session's message, shown in screen 1 under the scenarios.
extern std::string session_message;

// The message as the rows of screen 1 show it: over as many rows as it
// needs, broken at blanks (a word longer than a row where the row ends),
// each row indented by three and highlighted on its own.
std::vector<std::string> message_lines(const std::string& message);

// The name of a DOS path without its folders.
std::string short_name(const std::string& dos_name);
// Writes `lines` to the text file `name` (CR LF lines) and loads it into
// screen 1 from its first line.
void load_screen_one(const std::string& name, const std::vector<std::string>& lines);

}  // namespace vx
