// VX-STR, the session program: screen 1 shows the chosen plan and its
// scenarios; Alt-1 to Alt-9 optimize a scenario through the generator, the
// optimizer and VX-PS4, which hand back here; Alt-R optimizes the chosen
// scenario again with its sensitivity ranges (VX-OPT writes VX.RNG, VX-PS4
// lists them in screen 3 after the solution list); Alt-E edits the chosen
// scenario's data file through the return trip; Alt-0 goes back to the plan
// menu. The other keys are the operator services'.
#include <cstdio>
#include <string>

#include "common/file_set.h"
#include "common/host_settings.h"
#include "common/numforms.h"
#include "common/program.h"
#include "common/runstate.h"
#include "common/shown_names.h"
#include "dispatcher/dispatcher.h"
#include "dispatcher/texts.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/keyboard.h"
#include "platform/keyboard_decode.h"
#include "screen/screen.h"
#include "screen/service.h"
#include "screen/service_state.h"
#include "services/services.h"
#include "session/session.h"

namespace vx {

std::string session_message;

namespace {

// The width of the session's message on a row: the screen's 80 columns but
// the three of the indent.
constexpr size_t MESSAGE_WIDTH = 77;

}  // namespace

std::vector<std::string> message_lines(const std::string& message) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < message.size()) {
        size_t end = at + MESSAGE_WIDTH;
        size_t next = end;
        if (end >= message.size()) {
            end = next = message.size();
        } else {
            const size_t blank = message.rfind(' ', end);
            if (blank != std::string::npos && blank > at) end = blank, next = blank + 1;
        }
        lines.push_back("   \x08" + message.substr(at, end - at) + "\x08");
        at = next;
    }
    if (lines.empty()) lines.push_back("   ");
    return lines;
}

namespace {

bool back_from_run = false;  // the optimizer's final message stands in screen 1's title line

std::string screen_text_name() { return run.home_path + std::string(FILE_SCREEN1); }

std::string column(std::string text, size_t width) { return pad_cut(text, width); }

// The session's slot: the runs of a session carry a session_mode of 1 to 9.
void enter_application_session() {
    if (run.session_mode < 1 || run.session_mode > 9)
        run.session_mode = static_cast<int16_t>(run.key_code >= 1 && run.key_code <= 9 ? run.key_code : 1);
}

void choose_scenario(int scenario) {
    run.scenario_number = static_cast<int16_t>(scenario);
    make_plan_names();
    create_session(session_file_name());  // the session file keeps the chosen scenario
}

// A number right-aligned in `width` characters.
std::string right(const std::string& text, size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// The column the optimizer's "problem UNBOUNDED" abort names, from the abort
// box on screen 1's second page, with the planner's name beside its key.
bool unbounded_column(std::string& column) {
    const std::string row = page_row_text(service_state().pages[SECOND_PAGE], MESSAGE_ROW);
    if (row.find(UNBOUNDED_MARK) == std::string::npos) return false;
    const size_t open = row.find('<', row.find(UNBOUNDED_MARK));
    const size_t close = open == std::string::npos ? std::string::npos : row.find('>', open + 1);
    column = close == std::string::npos ? std::string() : row.substr(open + 1, close - open - 1);
    ShownNames names;
    if (!column.empty() && read_shown_names(run.home_path + std::string(FILE_MODEL_NAMES), names)) {
        const std::string shown = names.column(column);
        if (!shown.empty() && shown != column) column += " (" + shown + ")";
    }
    return true;
}

// The run's solution list kept for its scenario; without solution records
// (nothing to keep) the older list goes.
void keep_run_list(const ScenarioResult& result) {
    KeptList list;
    list.result = result;
    try {
        if (solution_table_of_run(list.table)) keep_solution_list(list);
        else drop_kept_list(result.scenario);
    } catch (const RuntimeError& e) {
        drop_kept_list(result.scenario);
        session_message += " (its solution list cannot be kept: run-time error " + std::to_string(e.number) + ")";
    }
}

std::vector<std::string> scenario_lines() {
    std::vector<std::string> lines;
    const std::vector<ScenarioResult> results = read_results();
    // Outcomes of a master plan that its data have left behind no longer hold.
    const bool stale = master_plan_made() && !master_plan_current();
    lines.push_back("   scenario       data file      outcome                    objective iterations");
    lines.push_back("   " + std::string(76, '\xC4'));
    for (int s = 1; s <= SCENARIO_LAST; ++s) {
        const std::string file = scenario_data_name(s);
        if (s > 1 && s != run.scenario_number && !file_exists(file)) continue;
        ScenarioResult result;
        for (const ScenarioResult& r : results) {
            if (r.scenario == s) result = r;
        }
        std::string line = s == run.scenario_number ? " \x10 " : "   ";
        line += column(std::to_string(s) + (s == 1 ? "  master plan" : ""), 15);
        line += column(short_name(file), 15);
        if (s > 1 && !file_exists(file)) {
            // Chosen, but its data file is not there yet (Alt-E makes it).
            lines.push_back(line + std::string(NO_DATA_FILE_TEXT));
            continue;
        }
        if (stale && result.outcome != Outcome::none) {
            line += STALE_OUTCOME_TEXT;
            lines.push_back(line);
            continue;
        }
        line += column(outcome_text(result.outcome), 25);
        // An infeasible run has no plan, so no objective: only its iterations.
        if (result.outcome == Outcome::optimal)
            line += right(number_text(result.objective), 11) + right(std::to_string(result.iterations), 11);
        if (result.outcome == Outcome::infeasible || result.outcome == Outcome::unbounded)
            line += std::string(11, ' ') + right(std::to_string(result.iterations), 11);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> session_text() {
    std::vector<std::string> lines;
    lines.push_back("");
    if (run.session_mode == -1) {
        lines.push_back("   " + std::string(NO_PLAN_TEXT));
        lines.push_back("");
        lines.push_back("   Alt-0            end the system");
        return lines;
    }
    PlanTableEntry entry = plan_table_entry(run.plan_number);
    if (entry.name.empty()) entry = plan_own_entry();
    std::string head = "   PLAN " + std::to_string(run.plan_number) + "   " + run.plan_db_file;
    if (!entry.name.empty()) head += "   " + entry.name;
    lines.push_back(head);
    for (const std::string& d : entry.description) lines.push_back("               " + d);
    lines.push_back("");
    for (const std::string& l : scenario_lines()) lines.push_back(l);
    lines.push_back("");
    for (const std::string& l : message_lines(session_message)) lines.push_back(l);
    lines.push_back("");
    const std::string chosen = short_name(scenario_data_name(run.scenario_number));
    const std::string s = std::to_string(run.scenario_number);
    lines.push_back("   Alt-1 .. Alt-9   optimize that scenario: tableau, optimization, solution list");
    lines.push_back("   1 .. 9           choose that scenario without optimizing it");
    lines.push_back("   Alt-E            edit the data file of scenario " + s + " (" + chosen + ")");
    lines.push_back("   Alt-R            optimize scenario " + s + " again, with sensitivity ranges (F3)");
    lines.push_back("   Alt-L            the last solution list of scenario " + s + " (screen 3)");
    lines.push_back("   Alt-C, 1 .. 9    scenario " + s + " beside that one: objective, values that differ");
    lines.push_back(std::string("   Alt-0            ") +
                    (plan_menu_available() ? "end the session: back to the plan menu" : "end the system"));
    // One line for the screens, so that the page keeps its 22 rows with Alt-R.
    lines.push_back("   F3  the solution   F4  the tableau report   F9  an aborted run's message");
    return lines;
}

}  // namespace

std::string short_name(const std::string& dos_name) {
    const size_t slash = dos_name.find_last_of('\\');
    return slash == std::string::npos ? dos_name : dos_name.substr(slash + 1);
}

void load_screen_one(const std::string& name, const std::vector<std::string>& lines) {
    TextWriter out;
    out.create(name);
    for (const std::string& line : lines) out.write_line(line);
    out.close();
    screen_load_file(ONE, name);
    run.screen_file[1] = name;
    run.screen_line[1] = 1;
}

void bind_session() {
    if (run.home_drive == 0) end_program(0);  // not reached through the dispatcher
    int16_t result = 0;
    service_bind(run.home_drive, result);
    if (result > 0) end_program(0);
    keyboard_start();
    // An interrupt while the planner's keys are awaited is the end of the
    // input; the key loops then end the system as the plan menu's Alt-0 does.
    take_interrupts(true);
    run.current_screen = 1;
}

void take_hand_over() {
    session_message.clear();
    back_from_run = false;
    // Ranging asked by Alt-R held for that chain only: the next runs are
    // as the installation (or the session's own start) asks.
    const bool ranged = end_ranges_of_chain();
    const std::string scenario = "scenario " + std::to_string(run.scenario_number) + ": ";
    if (run.session_mode == -1) {
        // no plan: nothing to take
    } else if (run.return_flag == RETURN_FROM_ABORT) {
        // No solution of the scenario as it stands: its old list goes.
        drop_kept_list(run.scenario_number);
        std::string column;
        if (unbounded_column(column)) {
            // The generator made the master plan's files whole before the
            // optimizer found no limit: they are the plan database's.
            if (run.scenario_number == 1) record_master_plan_made();
            record_result({run.scenario_number, Outcome::unbounded, 0, run.iteration_count});
            session_message = scenario + std::string(UNBOUNDED_MESSAGE) + column + std::string(UNBOUNDED_MESSAGE_END);
        } else {
            if (run.scenario_number == 1) drop_master_plan_note();
            record_result({run.scenario_number, Outcome::aborted, 0, run.iteration_count});
            session_message = scenario + "the run was aborted (F9 shows its message)";
        }
    } else if (run.return_flag == RETURN_FROM_TRIP) {
        forget_results(run.scenario_number);
        drop_kept_list(run.scenario_number);
        std::string error;
        size_t records = 0;
        if (check_scenario(error, records)) {
            session_message = scenario + short_name(scenario_data_name(run.scenario_number)) + " edited: " +
                              std::to_string(records) + " data records read well";
        } else {
            session_message = error;
        }
    } else if (run.handoff_code == HANDOFF_SCENARIO_RUN) {
        // The master plan's files are the new ones this run made.
        if (run.scenario_number == 1) record_master_plan_made();
        const Outcome outcome = run.infeasible_row_count > 0 ? Outcome::infeasible : Outcome::optimal;
        const float objective = outcome == Outcome::optimal ? run.objective_value : 0.0f;
        record_result({run.scenario_number, outcome, objective, run.iteration_count});
        session_message = scenario + outcome_text(outcome) +
                          (outcome == Outcome::optimal ? ", objective value" + number_text(run.objective_value)
                                                       : std::string(INFEASIBLE_MESSAGE_END));
        if (ranged && outcome == Outcome::optimal) session_message += RANGES_MESSAGE_END;
        keep_run_list({run.scenario_number, outcome, objective, run.iteration_count});
        back_from_run = true;
    }
    run.return_flag = 0;
    run.handoff_code = 0;
}

void show_session() {
    load_screen_one(screen_text_name(), session_text());
    // Row 1 and row 24 are no lines of the file: what the program before
    // left there (the optimizer's message of an earlier run, the closing line
    // of an earlier session) would stand beside the session's own texts.
    if (!back_from_run) {
        std::string title = std::string(SESSION_TITLE);
        if (run.session_mode != -1) title += "  " + std::to_string(run.plan_number);
        screen_write_title(ONE, ONE, BLANK_LINE);
        screen_write_title(ONE, TITLE_COLUMN, pad_cut(title, 64));
    }
    screen_write(ONE, CLOSING_ROW, ONE, run.main_colour, BLANK_LINE);
    select_screen(ONE);
    screen_write_status(ONE, ONE, pad_cut(SESSION_PROMPT, 80));
}

namespace {

// Alt-C: the second scenario's digit, then the two side by side in screen 3.
// False at the end of the input.
bool compare_with_chosen() {
    const int s = run.scenario_number;
    screen_write_status(ONE, ONE,
                        pad_cut(std::string(COMPARE_PROMPT) + std::to_string(s) + std::string(COMPARE_PROMPT_END), 80));
    for (;;) {
        const Key key = key_wait();
        if (key.end_of_input) return false;
        int t = 0;
        if (key.ch >= '1' && key.ch <= '9') t = key.ch - '0';
        else if (key.extended() && key.scan >= SCAN_ALT_1 && key.scan < SCAN_ALT_0) t = key.scan - SCAN_ALT_1 + 1;
        else if (key.extended() || key.ch == 27) break;  // another key: no comparison
        else continue;
        show_comparison(s, t);
        break;
    }
    screen_write_status(ONE, ONE, pad_cut(SESSION_PROMPT, 80));
    return true;
}

}  // namespace

SessionChoice session_key_loop(int& scenario) {
    for (;;) {
        const Key key = key_wait();
        if (key.end_of_input && interrupt_pending() != 0) {
            // Ctrl-C (or SIGTERM, SIGHUP): the end of the system, with the
            // closing CONTINUE.BAT and the closing line, never a session left
            // on the screen.
            clear_interrupt();
            end_session();
        }
        // The end of scripted input leaves the session, as Alt-0 does.
        if (key.end_of_input) return SessionChoice::leave;
        if (key.ch >= '1' && key.ch <= '9' && run.session_mode != -1) {
            // chosen, not optimized: to edit it, to see its last solution
            choose_scenario(key.ch - '0');
            session_message = "scenario " + std::to_string(run.scenario_number) + " chosen";
            show_session();
            continue;
        }
        if (!key.extended()) continue;
        if (menu_key_action(key)) continue;
        const int c = key.scan;
        if (c >= SCAN_ALT_1 && c < SCAN_ALT_0 && run.session_mode != -1) {
            scenario = c - SCAN_ALT_1 + 1;
            return SessionChoice::optimize;
        }
        if (c == scan_of_character('r') && run.session_mode != -1) {
            ask_ranges_for_chain();
            scenario = run.scenario_number;
            return SessionChoice::optimize;
        }
        if (c == scan_of_character('l') && run.session_mode != -1) {
            show_kept_list(run.scenario_number);
            continue;
        }
        if (c == scan_of_character('c') && run.session_mode != -1) {
            if (!compare_with_chosen()) return SessionChoice::leave;
            continue;
        }
        if (c == SCAN_ALT_0) return SessionChoice::leave;
        if (c == scan_of_character('e') && run.session_mode != -1) return SessionChoice::edit;
    }
}

namespace {

void run_scenario(int scenario) {
    // The optimizer's final message in the title line belongs to the last
    // run: a scenario refused below is not that run.
    back_from_run = false;
    select_screen(ONE);
    screen_write_status(ONE, ONE, pad_cut(std::string(SESSION_PROMPT_DIGIT) + std::to_string(scenario), 80));
    choose_scenario(scenario);
    // A scenario over a master plan older than its data would be optimized
    // to the old plan's value: refused until scenario 1 makes it anew.
    if (scenario > 1 && master_plan_made() && !master_plan_current()) {
        session_message = stale_master_text(scenario);
        return;
    }
    std::string error;
    if (!prepare_scenario(error)) {
        session_message = error;
        return;
    }
    if (scenario == 1) note_master_plan_run();
    enter_application_session();
    run.handoff_code = HANDOFF_SCENARIO_RUN;
    run.return_flag = 0;
    run.objective_value = 0;
    run.infeasible_row_count = 0;
    run.iteration_count = 0;
    session_message = "scenario " + std::to_string(scenario) + ": running";
    if (read_host_settings().ranges) session_message += ", with its sensitivity ranges";
    show_session();
    start_next(PROGRAM_GEN);
}

}  // namespace

void optimize_scenario(int scenario) {
    run_scenario(scenario);
    end_ranges_of_chain();  // not run: the ranging asked for it goes with it
}

void edit_scenario() {
    const std::string file = scenario_data_name(run.scenario_number);
    if (!file_exists(file)) create_scenario_file(file, run.scenario_number);
    enter_application_session();
    session_message = "scenario " + std::to_string(run.scenario_number) + ": in the editor";
    show_session();
    return_trip_to_edit(file, false);
}

void leave_session() {
    if (run.session_mode != -1 && plan_menu_available()) {
        run.handoff_code = 0;
        start_next(PROGRAM_MENU);
    }
    end_session();  // the end of the system, as the plan menu's Alt-0 ends it
}

}  // namespace vx
