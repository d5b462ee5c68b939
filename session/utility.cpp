// VX-UTL, the utility program (see utility.h).
#include "session/utility.h"

#include <string>

#include "common/file_set.h"
#include "common/numforms.h"
#include "common/program.h"
#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "dispatcher/texts.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/keyboard.h"
#include "platform/keyboard_decode.h"
#include "screen/screen.h"
#include "services/services.h"
#include "session/session.h"

namespace vx {

namespace {

// Set by take_utility_hand_over and used up by the next show_utility_menu, so only the first
// drawing after a generation opens on the report.
bool generated = false;  // back from a generation: its report in screen 4 is shown

std::string menu_file_name() { return run.home_path + std::string(FILE_UTILITY_SCREEN); }

// The plan table's slots, as the plan menu takes them (none without a table).
void read_plan_slots() {
    // Cleared before anything can fail: each early return then leaves all slots at 0, which the
    // menu and the Alt keys treat as empty.
    run.plan_slot.fill(0);
    const std::string table = run.data_path + std::string(FILE_PLAN_TABLE);
    if (!file_present(table)) return;
    try {
        const std::vector<std::string> lines = text_lines(read_whole_file(table));
        if (lines.empty() || !plan_table_keyword(lines[0])) return;
        // Parsing starts at the seventh character, and only after plan_table_keyword has accepted
        // the line.
        const PlanItems items = parse_plan_items(std::string_view(lines[0]).substr(6));
        for (int k = 1; k <= 10; ++k) run.plan_slot[static_cast<size_t>(k)] = items.slot[static_cast<size_t>(k)];
    } catch (const RuntimeError&) {
        // An unreadable or malformed table ends like a missing one, with no plan on offer, instead
        // of stopping the program.
        run.plan_slot.fill(0);
    }
}

// Makes a plan current, starting from scenario 1. That default stands when the plan has no session
// file; otherwise open_session runs last, over the names already made.
void choose_plan(int16_t plan) {
    run.plan_number = plan;
    run.scenario_number = 1;
    make_plan_names();
    const std::string session = session_file_name();
    if (file_present(session)) {
        try {
            open_session(session);  // the scenario the plan was left at
        } catch (const RuntimeError&) {
            session_message = session + ": cannot be read; scenario 1 taken";
        }
    }
}

// The names depend on the scenario as well as the plan, so they are made again. Whether the
// scenario has a data file is not checked here; prepare_scenario reports a missing one on Alt-G.
void choose_scenario(int scenario) {
    run.scenario_number = static_cast<int16_t>(scenario);
    make_plan_names();
}

std::vector<std::string> menu_text() {
    std::vector<std::string> lines;
    lines.push_back("");
    lines.push_back("   UTILITY OPERATIONS");
    lines.push_back("");
    if (run.plan_number <= 0) {
        lines.push_back("   no plan: the plan table offers none");
    } else {
        const PlanTableEntry entry = plan_table_entry(run.plan_number);
        lines.push_back("   plan       " + std::to_string(run.plan_number) + "   " + run.plan_db_file + "   " +
                        entry.name);
        // For scenario 1 scenario_data_name gives the plan database itself, so this line and the
        // plan line refer to the same file.
        lines.push_back("   scenario   " + std::to_string(run.scenario_number) + "   " +
                        short_name(scenario_data_name(run.scenario_number)) +
                        (run.scenario_number == 1 ? "   (the master plan)" : ""));
    }
    lines.push_back("");
    for (const std::string& l : message_lines(session_message)) lines.push_back(l);
    lines.push_back("");
    std::string slots;
    // Empty slots are left out: with plan 5 in slot 1 and plan 12 in slot 3 the text is "  Alt-1
    // plan 5  Alt-3 plan 12".
    for (int k = 1; k <= 9; ++k) {
        const int16_t plan = run.plan_slot[static_cast<size_t>(k)];
        if (plan > 0) slots += "  Alt-" + std::to_string(k) + " plan " + std::to_string(plan);
    }
    lines.push_back("   Alt-1 .. Alt-9   choose a plan of the plan table:");
    lines.push_back("                 " + slots);
    lines.push_back("   1 .. 9           choose the scenario (1 = the master plan)");
    lines.push_back("   Alt-G            generate the scenario's tableau: the report in screen 4 (F4)");
    lines.push_back("   Alt-E            edit the scenario's data file");
    lines.push_back("   Alt-0            end the system");
    return lines;
}

}  // namespace

// Turns the received codes into a message, then clears them and makes sure a plan is chosen if the
// table offers one. It has to run before show_utility_menu, which displays the message and tests
// the generated flag.
void take_utility_hand_over() {
    session_message.clear();
    const std::string scenario = "scenario " + std::to_string(run.scenario_number) + ": ";
    if (run.handoff_code == HANDOFF_SCENARIO_RUN) {
        generated = true;
        // Counterpart of note_master_plan_run in generate_scenario: a finished run is recorded
        // here, an aborted one has its note dropped below.
        if (run.scenario_number == 1) record_master_plan_made();
        session_message = scenario + "tableau of " + std::to_string(run.row_count) + " equations and " +
                          std::to_string(run.col_count) + " variables generated (see.SCREEN 4)";
    } else if (run.handoff_code == HANDOFF_UTILITY_MENU && run.handoff_arg == HANDOFF_ARG_FROM_MENU) {
        // The editor may have changed the file in any way, so it is read again. check_scenario
        // works on local copies and leaves the name table and VX.DTA alone.
        std::string error;
        size_t records = 0;
        session_message = check_scenario(error, records)
                              ? scenario + short_name(scenario_data_name(run.scenario_number)) + " edited: " +
                                    std::to_string(records) + " data records read well"
                              : error;
    } else if (run.handoff_code == HANDOFF_UTILITY_MENU) {
        if (run.scenario_number == 1) drop_master_plan_note();
        session_message = scenario + "the generation was aborted (F9 shows its message)";
    }
    run.handoff_code = 0;
    run.handoff_arg = 0;
    run.session_mode = 0;
    read_plan_slots();
    // A plan carried over in the run record is kept. Otherwise the first filled slot wins: with
    // slots 0, 0, 7 the pass k = 3 chooses plan 7, and the positive plan number ends the loop.
    if (run.plan_number <= 0) {
        for (int k = 1; k <= 9 && run.plan_number <= 0; ++k) {
            if (run.plan_slot[static_cast<size_t>(k)] > 0) choose_plan(run.plan_slot[static_cast<size_t>(k)]);
        }
    }
}

void show_utility_menu() {
    load_screen_one(menu_file_name(), menu_text());
    // Row 1 and row 24 are no lines of the file: the title is written whole,
    // and the closing line of an earlier session goes.
    screen_write_title(ONE, ONE, BLANK_LINE);
    screen_write_title(ONE, TITLE_COLUMN, pad_cut(UTILITY_TITLE, 64));
    screen_write(ONE, CLOSING_ROW, ONE, run.main_colour, BLANK_LINE);
    screen_write_status(ONE, ONE, pad_cut(UTILITY_PROMPT, 80));
    // After a generation the planner sees its tableau report first (F1: the menu).
    select_screen(generated ? FOUR : ONE);
    generated = false;
}

// Plan and scenario changes are handled inside the loop with a redraw; only generate, edit and end
// are returned, for the caller to carry out.
UtilityChoice utility_key_loop() {
    for (;;) {
        const Key key = key_wait();
        if (key.end_of_input) {
            // Nothing more will be pressed, or an interrupt (bind_session
            // takes them): the end of the system.
            clear_interrupt();
            return UtilityChoice::end;
        }
        // Digits are plain characters, so they must be tested before the filter for extended keys
        // below. '3' - '0' gives scenario 3.
        if (key.ch >= '1' && key.ch <= '9' && run.plan_number > 0) {
            choose_scenario(key.ch - '0');
            session_message.clear();
            show_utility_menu();
            continue;
        }
        if (!key.extended()) continue;
        if (menu_key_action(key)) continue;
        const int c = key.scan;
        // The nine scan codes are taken as consecutive: for Alt-3, c - SCAN_ALT_1 is 2, hence slot
        // 3. An empty slot is ignored without a redraw.
        if (c >= SCAN_ALT_1 && c < SCAN_ALT_0) {
            const int16_t plan = run.plan_slot[static_cast<size_t>(c - SCAN_ALT_1 + 1)];
            if (plan > 0) {
                // Cleared before choose_plan, which may leave a message of its own about the
                // session file.
                session_message.clear();
                choose_plan(plan);
                show_utility_menu();
            }
        } else if (c == SCAN_ALT_0) {
            return UtilityChoice::end;
        } else if (c == scan_of_character('g') && run.plan_number > 0) {
            return UtilityChoice::generate;
        } else if (c == scan_of_character('e') && run.plan_number > 0) {
            return UtilityChoice::edit;
        }
    }
}

// Each return leaves its reason in session_message, including a failed program start, which
// start_next reports there. The menu is not redrawn with that reason here.
void generate_scenario() {
    // A scenario over a master plan older than its data: refused, as in a session.
    if (run.scenario_number > 1 && master_plan_made() && !master_plan_current()) {
        session_message = stale_master_text(run.scenario_number);
        return;
    }
    std::string error;
    // Writes VX.DTA and fills the names and objective in the run record, so it must succeed before
    // the generator is started.
    if (!prepare_scenario(error)) {
        session_message = error;
        return;
    }
    // Noted only once the input is ready, so a refused scenario leaves no note behind.
    if (run.scenario_number == 1) note_master_plan_run();
    run.session_mode = 0;  // the generator hands back to VX-UTL
    run.handoff_code = HANDOFF_SCENARIO_RUN;
    run.handoff_arg = 0;
    session_message = "scenario " + std::to_string(run.scenario_number) + ": generating";
    show_utility_menu();
    start_next(PROGRAM_GEN);
}

void edit_utility_scenario() {
    const std::string file = scenario_data_name(run.scenario_number);
    // Only a missing file is created, so existing records are never overwritten by the two header
    // lines.
    if (!file_exists(file)) create_scenario_file(file, run.scenario_number);
    // Set before the return trip, which saves the swap file and ends the program; later changes
    // would be lost.
    run.session_mode = 0;
    run.handoff_arg = 0;
    return_trip_to_edit(file, true);
}

// Declared noreturn, so end_session must not come back: returning from here would be undefined
// behaviour.
void end_system() { end_session(); }

}  // namespace vx
