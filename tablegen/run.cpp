// The generator's run: its 26 steps in order, the frame-line texts that mark
// them, the abort path and the hand-over; at the end the table of the steps
// that VX-GEN, the in-process tests and the benchmarks run.
//
// Every path out of the run closes the matrix store once it is open: the
// normal end in step 24; every abort (the generator's own findings, an entry
// beyond the store's bound, a run-time error, F10 at a check point) through
// the abort cleanup, which abort_run runs before its box.
#include <array>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "common/codes.h"
#include "common/file_set.h"
#include "common/numforms.h"
#include "common/program.h"
#include "common/runstate.h"
#include "common/start_constants.h"
#include "matrix/matrix.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/phase_clock.h"
#include "screen/binding.h"
#include "screen/screen.h"
#include "services/services.h"
#include "tablegen/generator.h"
#include "tablegen/texts.h"

namespace vx {

GeneratorRun gen;

namespace {

constexpr double STORE_ZERO_THRESHOLD = 1E-30;
constexpr int16_t REPORT_OPTION_BIT = 4;
constexpr int16_t PASSED_OPTION_BITS = 31;
constexpr int16_t DEMAND_SUPPLY_OPTION_BIT = 32;

GeneratorAbortAction abort_action = nullptr;

std::string home_file(std::string_view name) { return run.home_path + std::string(name); }

void status_at(int16_t column, std::string_view text) {
    if (service_bound()) screen_write_status(ONE, column, text);
}

// A count on the frame line: right-aligned in 4 characters.
std::string count_text(int16_t count) {
    const std::string text = "   " + number_text(static_cast<long>(count));
    return text.substr(text.size() - 4);
}

void close_store_if_open() {
    if (!gen.store_open) return;
    gen.store_open = false;
    matrix_close();
}

// The size errors and the data error show the warnings on screen 4.
bool shows_warnings(std::string_view message) {
    return message == MESSAGE_NAMES_OVERFLOW || message == MATRIX_OVERFLOW_MESSAGE || message == MESSAGE_DATA_ERROR;
}

void store_overflow() { generator_abort(MATRIX_OVERFLOW_MESSAGE); }

// A store that cannot be written back on the way out must not keep the
// abort box from the planner.
void close_store_on_abort() {
    try {
        close_store_if_open();
    } catch (const RuntimeError&) {
    }
}

void generator_error_trap(int number) { abort_run(runtime_error_message(number)); }

bool is_scenario() { return run.scenario_number != 1; }

}  // namespace

void reset_generator_run() {
    gen.report_file.close();
    gen.data_file.close();
    gen.active_matrix.close();
    gen = GeneratorRun{};
}

void set_generator_abort_action(GeneratorAbortAction action) { abort_action = action; }

void generator_abort(std::string_view message) {
    if (abort_action != nullptr) {
        abort_action(message);
        std::abort();  // an action that returns breaks its promise
    }
    if (shows_warnings(message) && gen.warnings_written && gen.report && service_bound()) prepare_report_screen();
    close_store_on_abort();
    abort_run(message);
}

void show_phase(std::string_view text) { status_at(STATUS_PHASE_COLUMN, text); }

// 1. Not started through the dispatcher: end at once.
void check_start_guard() {
    if (run.home_drive == 0) end_program(1);
}

// 2. The operator services; the store's overflow and every run-time error
// end the run through the abort path with the store closed.
void start_generator_services() {
    start_services();
    set_error_trap(generator_error_trap);
    set_abort_cleanup(close_store_on_abort);
    matrix_set_overflow_action(store_overflow);
}

// 3. A new run: the generator's own values reset, epsilon in the run
// record, the report flag from option bit 4 (always set from the utility menu).
void set_run_flags() {
    check_point();
    reset_generator_run();
    run.epsilon = EPSILON_VALUE;
    gen.report = (run.option_bits & REPORT_OPTION_BIT) != 0;
    if (run.session_mode == 0) gen.report = true;
}

// 4. The whole frame line.
void blank_frame_line() {
    check_point();
    status_at(STATUS_BLANK_COLUMN, BLANK_LINE);
}

// 5. Rows, then columns. Counts that the name table cannot hold are
// refused before anything is numbered.
void sort_names() {
    check_point();
    if (run.row_count < 0 || run.col_count < 0 || run.name_top != NAME_LIMIT + 1) generator_abort(MESSAGE_MALFORMED);
    if (run.row_count + run.col_count > NAME_LIMIT) generator_abort(MESSAGE_NAMES_OVERFLOW);
    sort_name_range(run.row_count, row_name);
    sort_name_range(run.col_count, column_name);
}

// 6. A scenario's sorted names to VX.LST, where step 8 merges them with the
// master plan's.
void write_name_list_step() {
    check_point();
    if (is_scenario()) write_name_list();
}

// 7. "TABLEAU-GEN. PASS 2" and the headings of the counts on the frame line.
void show_pass_2() {
    check_point();
    status_at(STATUS_PASS_2_COLUMN, STATUS_PASS_2);
    status_at(STATUS_COUNTS_COLUMN, STATUS_COUNTS);
}

// 8. Scenario 1 makes the master plan: every row and column with its
// default limits and bounds. A scenario takes the master plan's rows,
// columns and bounds from its .ML and adds its own new names after them.
void set_up_plan() {
    check_point();
    if (is_scenario()) {
        merge_master_plan();  // shows "(Updating master PLAN)" once the master plan is found
        return;
    }
    show_phase(STATUS_CREATING_MASTER);
    create_plan();
}

// 9. The counts of equations and variables under their headings.
void show_counts() {
    check_point();
    status_at(STATUS_ROWS_COLUMN, count_text(run.row_count));
    status_at(STATUS_COLUMNS_COLUMN, count_text(run.col_count));
}

// 10. Bit 32: a row whose name begins "demand" or "supply".
void set_demand_supply_flag() {
    check_point();
    bool found = false;
    for (int i = 1; i <= run.row_count && !found; ++i) {
        const std::string_view name = row_name(i);
        found = name.starts_with(DEMAND_ROW) || name.starts_with(SUPPLY_ROW);
    }
    run.option_bits = static_cast<int16_t>(run.option_bits & PASSED_OPTION_BITS);
    if (found) run.option_bits = static_cast<int16_t>(run.option_bits | DEMAND_SUPPLY_OPTION_BIT);
}

// 11. A tableau beyond the service's capacity (n x (m + 1) above capacity x
// 1000) ends the run before the store is made.
void check_matrix_size() {
    check_point();
    if (matrix_too_large()) generator_abort(MATRIX_OVERFLOW_MESSAGE);
}

// 12. m x n without 16-bit overflow, then in single precision (a countdown
// beyond the single's range is the overflow: the hand-over could not carry it).
void estimate_time() {
    check_point();
    const long cells = static_cast<long>(run.row_count) * run.col_count;
    run.countdown = single_result(static_cast<double>(static_cast<float>(cells)) * static_cast<double>(run.time_per_cell));
}

// 13. With the report flag: VX.SC4 created, and screen 4 set to show it
// from line 1, locked, until step 25 loads it.
void open_report() {
    check_point();
    if (!gen.report) return;
    gen.report_file.create(home_file(FILE_TABLEAU_REPORT));
    run.screen_line[4] = -1;
}

// 14. The row named exactly as the objective label; its absence is no error.
void find_objective_row() {
    check_point();
    const int row = find_row(run.objective_label);
    run.status = 0;
    run.objective_row = static_cast<int16_t>(row);
    if (row > 0) row_type(row) = (run.objective_mode % 2 != 0) ? ROW_MINIMIZE : ROW_MAXIMIZE;
}

// 15. A column capacity beyond 16 bits is refused like a matrix too large.
void create_store() {
    check_point();
    if (has_data(home_file(FILE_MATRIX_STORE))) delete_file(home_file(FILE_MATRIX_STORE));
    if (!grow_column_capacity()) generator_abort(MATRIX_OVERFLOW_MESSAGE);
    run.status = 0;
    const int16_t last_row = static_cast<int16_t>(run.row_count + 1);
    matrix_open(run.home_drive, home_file(FILE_MATRIX_STORE), STORE_ZERO_THRESHOLD, last_row, run.col_capacity,
                run.status);
    if (run.status > 0) generator_abort(MESSAGE_MALFORMED);
    gen.store_open = true;
}

// 16. A scenario starts from the master plan's matrix: its .MT into the store.
void load_master_matrix() {
    check_point();
    if (is_scenario()) load_master_matrix_file();
}

// 17. Every record to the end of the file; then the file goes.
void read_data_file() {
    check_point();
    run.status = 0;
    ListReader data;
    data.open(home_file(FILE_DATA));
    DataRecord record;
    for (;;) {
        check_point();
        if (!read_data_record(data, record)) break;
        apply_record(record);
    }
    delete_file(home_file(FILE_DATA));
}

// 18. A name the data records did not find makes the data malformed; a
// master plan whose records set no coefficient is the data error.
void check_data() {
    check_point();
    if (run.status > 0) generator_abort(MESSAGE_MALFORMED);
    if (!is_scenario() && !gen.coefficient_set) generator_abort(MESSAGE_DATA_ERROR);
}

// 19. The plan's list (.ML, under its pending name) and the first records
// of the output VX.DTA: the counts, the rows' limits, the columns' bounds.
void write_plan() {
    check_point();
    write_plan_files();
}

// 20. "(Creating  NEW matrix)"; the store's rows to the plan's .MT, then the
// new .ML and .MT take the places of the old pair.
void write_plan_matrix() {
    check_point();
    show_phase(STATUS_NEW_MATRIX);
    write_plan_matrix_file();
}

// 21. The stored plan keeps its own prices; the optimizer's matrix gets the
// transferred ones.
void write_objective_and_transfer() {
    check_point();
    if (run.objective_row <= 0) return;
    write_objective_records();
    transfer_prices();
}

// 22. The active matrix VX.MTC for the optimizer: every row of a type other
// than 0.
void write_active_matrix() {
    check_point();
    write_active_matrix_file();
}

// 23. With the report flag: the report's sections to VX.SC4, which is then
// complete.
void write_report() {
    check_point();
    if (!gen.report) return;
    write_report_sections();
    gen.report_file.close();
}

// 24. The store closed (VX.MAT written whole), and VX.MTC.
void close_store() {
    check_point();
    close_store_if_open();
    gen.active_matrix.close();
}

// 25. With the report flag: VX.SC4 becomes screen 4's text, with its title.
void show_report() {
    check_point();
    if (gen.report) prepare_report_screen();
}

// 26. Every file closed, the run record handed over to VX-OPT, or to VX-UTL
// when the utility menu started the run.
void hand_over() {
    check_point();
    close_all_files();
    start_program(run.session_mode == 0 ? PROGRAM_UTL : PROGRAM_OPT);
}

// ── The steps in order ────────────────────────────────────────────────────

namespace {

constexpr std::array<GeneratorStep, GENERATOR_STEP_COUNT> GENERATOR_STEPS{{
    {"check_start_guard", check_start_guard},                        // 1. not started through the dispatcher: end
    {"start_generator_services", start_generator_services},          // 2. keys, clock, error trap, store overflow
    {"set_run_flags", set_run_flags},                                // 3. epsilon, the report flag
    {"blank_frame_line", blank_frame_line},                          // 4. the frame line blanked
    {"sort_names", sort_names},                                      // 5. rows, then columns
    {"write_name_list_step", write_name_list_step},                  // 6. scenarios: VX.LST
    {"show_pass_2", show_pass_2},                                    // 7. "TABLEAU-GEN. PASS 2"
    {"set_up_plan", set_up_plan},                                    // 8. create the master plan, or merge it
    {"show_counts", show_counts},                                    // 9. equations and variables
    {"set_demand_supply_flag", set_demand_supply_flag},              // 10. option bit 32
    {"check_matrix_size", check_matrix_size},                        // 11. "PROBLEM too LARGE" (MATRIX)
    {"estimate_time", estimate_time},                                // 12. countdown
    {"open_report", open_report},                                    // 13. VX.SC4
    {"find_objective_row", find_objective_row},                      // 14. the objective row and its type
    {"create_store", create_store},                                  // 15. VX.MAT
    {"load_master_matrix", load_master_matrix},                      // 16. scenarios: the master's .MT
    {"read_data_file", read_data_file},                              // 17. VX.DTA, record by record
    {"check_data", check_data},                                      // 18. names not found, no coefficient
    {"write_plan", write_plan},                                      // 19. .ML and the first VX.DTA records
    {"write_plan_matrix", write_plan_matrix},                        // 20. "(Creating  NEW matrix)", .MT
    {"write_objective_and_transfer", write_objective_and_transfer},  // 21. objective records, price transfer
    {"write_active_matrix", write_active_matrix},                    // 22. VX.MTC
    {"write_report", write_report},                                  // 23. the report's sections
    {"close_store", close_store},                                    // 24. VX.MAT closed
    {"show_report", show_report},                                    // 25. screen 4
    {"hand_over", hand_over},                                        // 26. VX-OPT, or VX-UTL from the utility menu
}};

}  // namespace

std::span<const GeneratorStep, GENERATOR_STEP_COUNT> generator_steps() { return GENERATOR_STEPS; }

int generator_step_number(std::string_view name) {
    for (size_t k = 0; k < GENERATOR_STEPS.size(); ++k)
        if (GENERATOR_STEPS[k].name == name) return static_cast<int>(k) + 1;
    throw std::invalid_argument("no generator step named " + std::string(name));
}

void run_generator_steps(int first, int last) {
    if (first < 1 || last > GENERATOR_STEP_COUNT || first > last)
        throw std::invalid_argument("no range of generator steps from " + std::to_string(first) + " to " +
                                    std::to_string(last));
    for (int k = first; k <= last; ++k) {
        GENERATOR_STEPS[static_cast<size_t>(k - 1)].run();
        phase_mark(GENERATOR_STEPS[static_cast<size_t>(k - 1)].name);
    }
}

void run_generator_steps(std::string_view first, std::string_view last) {
    run_generator_steps(generator_step_number(first), generator_step_number(last));
}

}  // namespace vx
