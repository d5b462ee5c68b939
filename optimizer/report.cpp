// What the planner is told while the optimizer works: the frame line of
// screen 1, the trace in VX.SC3 (when trace_flags is not 0), the raw-solution
// heading, and VX.SC3 given to screen 3 at the end.
//
// VX.SC3 is opened at most once per run (trace heading or raw-solution
// heading) and closed once, at the end of a normal run. Names keep their
// whole length in its lines; the 13-character fields of its lists cut them.
#include <cmath>
#include <string>

#include "common/file_set.h"
#include "common/numforms.h"
#include "matrix/matrix.h"
#include "optimizer/optimizer.h"
#include "optimizer/texts.h"
#include "screen/screen.h"

namespace vx {

namespace {

constexpr int16_t STATUS_SCREEN = 1;
constexpr int16_t STATUS_START_COLUMN = 2;
constexpr int16_t SETUP_NAME_COLUMN = 20;
constexpr int16_t SETUP_EVALUATING_COLUMN = 46;
constexpr int16_t EVALUATED_COLUMN = 67;
constexpr size_t EVALUATED_WIDTH = 10;
constexpr int16_t METHOD_COLUMN = 17;
constexpr int16_t OBJECTIVE_NAME_COLUMN = 24;
constexpr int16_t ITERATIONS_LABEL_COLUMN = 63;
constexpr int16_t ITERATIONS_COLUMN = 74;
constexpr int16_t PHASE_COLUMN = 37;
constexpr int16_t OBJECTIVE_VALUE_COLUMN = 48;
constexpr size_t PHASE_BLANKS = 17;
constexpr size_t VALUE_FIELD = 12;
constexpr int VALUES_PER_LINE = 2;
constexpr int BASICS_PER_LINE = 5;
constexpr size_t REPORT_TITLE_WIDTH = 54;
constexpr int16_t REPORT_VIEW_COLUMN = 70;
constexpr int16_t REPORT_SCREEN = 3;

// Nothing is put between the two parts, so home_path must already end with its separator.
std::string report_file_name() { return run.home_path + std::string(FILE_SOLUTION_REPORT); }

// A number text in a 12-character field: padded, never cut (a longer text
// would show another number).
std::string value_field(float v) {
    std::string text = number_text(v);
    if (text.size() < VALUE_FIELD) text.resize(VALUE_FIELD, ' ');
    return text;
}

std::string name_field(std::string_view name) { return pad_cut(name, NAME_FIELD); }

void open_report() {
    // Both headings and close_and_attach_report call this, so a later call must not create the
    // file again and lose the lines already written.
    if (opt.report_open) return;
    opt.report.create(report_file_name());
    opt.report_open = true;
}

void write_plan_line() {
    opt.report.write_line(std::string(PLAN_LINE_START) + number_text(static_cast<int>(run.plan_number)) +
                          std::string(PLAN_LINE_SCENARIO) + number_text(static_cast<int>(run.scenario_number)) +
                          std::string(PLAN_LINE_END));
}

// Reader handed to column_value: the value of a basic column is the right-hand side, column 0, of
// its row k.
double trace_basic_value(int k) { return element(static_cast<int16_t>(k), 0); }

void write_value_lists() {
    write_trace_line(TRACE_PRIMAL_LIST);
    // the artificial columns only while they are in play: in phase 1
    const int last = opt.phase == 1 ? opt.column_count : opt.column_count - opt.artificial_count;
    int items = 0;
    for (int j = 1; j <= last; ++j) {
        float v = column_value(j, trace_basic_value);
        // Zero columns are skipped before items is counted, so the line breaks follow the printed
        // items and not the column numbers.
        if (v == 0) continue;
        // A free column that entered reversed is held negated in the tableau; its sign turns the
        // value back, so a held 5 with sign -1 is printed as -5.
        v = static_cast<float>(reflect_sign(j)) * v;
        // Items 0, 2, 4 and so on start a line with the colon; the break after the second item is
        // written once the count has gone up.
        std::string item = items % VALUES_PER_LINE == 0 ? " :" : "";
        item += basic_row(j) != 0 ? " BS " : "    ";
        item += name_field(column_name(j)) + " VL=" + value_field(v) + ":";
        opt.report.write(item);
        if (++items % VALUES_PER_LINE == 0) opt.report.write("\r\n");
    }
    // Ends a half-filled line; after an even number of items, or none, it gives an empty line
    // instead.
    opt.report.write("\r\n");

    write_trace_line(TRACE_DUAL_LIST);
    items = 0;
    for (int i = 1; i <= opt.m; ++i) {
        // Rows with a type below ROW_LE take no part in the ratio test or the basis, so no dual
        // value is listed for them.
        if (row_type(i) < ROW_LE) continue;
        const float dual = dual_value(i);
        if (dual == 0) continue;
        std::string item = items % VALUES_PER_LINE == 0 ? " :" : "";
        item += "    " + name_field(row_name(i)) + " D$=" + value_field(dual) + ":";
        opt.report.write(item);
        if (++items % VALUES_PER_LINE == 0) opt.report.write("\r\n");
    }
    if (items == 0) opt.report.write(TRACE_NONE);
    opt.report.write("\r\n");
}

void write_basis_lists() {
    // The primal method traces at the start of an iteration, before pricing, so entering, leaving
    // and bound_flip still hold what the previous iteration left. At iteration 1 there is no
    // earlier step to tell of, and once an outcome is set the step is not reported.
    if (run.iteration_count > 1 && opt.outcome == OUTCOME_NONE) {
        const std::string s = column_name(opt.entering);
        // The flip has already been carried out by complement, so bound_state gives the bound the
        // column is at now: 1 is the lower, otherwise the upper.
        if (opt.bound_flip) {
            write_trace_line("\x08   <" + s + (bound_state(opt.entering) == 1 ? "> went to its lower bound\x08"
                                                                                 : "> went to its upper bound\x08"));
        } else if (opt.entering != 0 || opt.leaving != 0) {
            write_trace_line("\x08   <" + s + "> entered basis and <" + column_name(opt.leaving) + "> left basis\x08");
        }
    }
    write_trace_line(TRACE_BASIS_LIST);
    int items = 0;
    for (int i = 1; i <= opt.m; ++i) {
        if (row_type(i) < ROW_LE) continue;
        std::string item = items % BASICS_PER_LINE == 0 ? " : " : "";
        item += name_field(column_name(basis(i))) + ": ";
        opt.report.write(item);
        if (++items % BASICS_PER_LINE == 0) opt.report.write("\r\n");
    }
    opt.report.write("\r\n");
    opt.report.write("\r\n");
}

}  // namespace

void show_setup_status() {
    // Padded to 79 characters, which covers columns 2 to 80 and wipes the previous status text; it
    // has to come before the two writes that place their text inside that range.
    screen_write_status(STATUS_SCREEN, STATUS_START_COLUMN,
                        pad_cut(STATUS_SETUP, static_cast<size_t>(81 - STATUS_START_COLUMN)));
    screen_write_status(STATUS_SCREEN, SETUP_NAME_COLUMN, screen_name(opt.objective_name));
    screen_write_status(STATUS_SCREEN, SETUP_EVALUATING_COLUMN, STATUS_EVALUATING);
}

void show_evaluated_column(int j) {
    screen_write_status(STATUS_SCREEN, EVALUATED_COLUMN, pad_cut(column_name(j).substr(0, EVALUATED_WIDTH), EVALUATED_WIDTH));
}

void show_optimization_status() {
    screen_write_status(STATUS_SCREEN, STATUS_START_COLUMN, STATUS_OPTIMIZATION);
    screen_write_status(STATUS_SCREEN, METHOD_COLUMN, opt.method == METHOD_DUAL ? STATUS_DUAL : STATUS_PRIMAL);
    screen_write_status(STATUS_SCREEN, OBJECTIVE_NAME_COLUMN, screen_name(opt.objective_name));
    screen_write_status(STATUS_SCREEN, ITERATIONS_LABEL_COLUMN, STATUS_ITERATIONS);
}

void show_iteration_count() {
    const std::string text = "   " + number_text(static_cast<int>(run.iteration_count));
    // Right-aligned in four characters: 42 becomes "   42" and then "  42". The three blanks in
    // front also guarantee a length of at least 4, without which size() - 4 would wrap around for
    // short numbers.
    screen_write_status(STATUS_SCREEN, ITERATIONS_COLUMN, text.substr(text.size() - 4));
}

void refresh_figures() {
    // begin_iteration compares this count with trace_interval for equality, so it must restart
    // here for the next refresh to come: with an interval of 10, after ten more iterations.
    opt.refresh_count = 0;
    // The 17 blanks reach past column 48 and clear the old objective value, so the phase has to be
    // written before the new value.
    screen_write_status(STATUS_SCREEN, PHASE_COLUMN,
                        std::string(opt.phase == 2 ? STATUS_DONE : STATUS_WAIT) + std::string(PHASE_BLANKS, ' '));
    screen_write_status(STATUS_SCREEN, OBJECTIVE_VALUE_COLUMN, number_text(opt.shown_objective));
    show_iteration_count();
}

namespace {

// The report opened for screen 3 (shown from its top, locked), and a
// heading: two empty lines, the plan line, an empty line, the title, two
// empty lines.
void write_report_heading(std::string_view title) {
    open_report();
    // Holds until close_and_attach_report has loaded the finished file and sets the line to 1.
    run.screen_line[REPORT_SCREEN] = -1;
    opt.report.write_line("");
    opt.report.write_line("");
    write_plan_line();
    opt.report.write_line("");
    opt.report.write_line(title);
    opt.report.write_line("");
    opt.report.write_line("");
}

}  // namespace

// Must run before the first trace line or block, since those write to opt.report without opening
// it.
void write_trace_heading() { write_report_heading(TRACE_TITLE); }

void write_trace_line(std::string_view text) {
    // The objective and method lines go out once, ahead of the first trace line. They are written
    // straight to the report and not through this function, so they do not call it again.
    if (!opt.trace_header_written) {
        opt.trace_header_written = true;
        opt.report.write_line(std::string(TRACE_OBJECTIVE) + opt.objective_name + "\x08");
        opt.report.write_line(std::string(TRACE_METHOD) +
                              std::string(opt.method == METHOD_DUAL ? METHOD_DUAL_NAME : METHOD_PRIMAL_NAME) + "\x08");
    }
    opt.report.write_line("");
    opt.report.write_line(std::string(TRACE_LINE_START) + std::string(text));
}

void write_trace_block() {
    opt.refresh_count = 0;
    float shown = static_cast<float>(opt.objective_sign * opt.objective_sum);
    // The phase 1 sum is negative while artificial columns still hold a value, and its distance
    // from zero is what matters: -12.5 is shown as 12.5.
    if (opt.phase == 1) shown = std::fabs(shown);
    // Kept so that the frame line shows the same figure at its next refresh.
    opt.shown_objective = shown;
    opt.report.write_line("");
    opt.report.write_line("\x08 Phase=" + number_text(static_cast<int>(opt.phase)) + "  iteration=" +
                          number_text(static_cast<int>(run.iteration_count)) + "    current obj. value=" +
                          number_text(shown) + "\x08");
    // trace_flags is a set of bits: 1 gives the basis lists, 2 the value lists, 3 both. Another
    // nonzero value such as 4 leaves just the phase line.
    if (run.trace_flags & 2) write_value_lists();
    if (run.trace_flags & 1) write_basis_lists();
}

void write_form_feed() { opt.report.write("\x0C"); }

void write_raw_solution_heading() { write_report_heading(RAW_TITLE); }

void close_and_attach_report() {
    // A run that wrote no heading has no file yet; opening it here leaves one that can be closed
    // and loaded into screen 3.
    open_report();
    // Character 1A hex is the DOS end-of-file mark, so it has to be the last thing written.
    opt.report.write_line("\x1A");
    // Closed before screen_load_file, so that the whole text is in the file when the screen reads
    // it.
    opt.report.close();
    run.screen_file[REPORT_SCREEN] = report_file_name();
    run.work_file = report_file_name();
    screen_load_file(REPORT_SCREEN, run.screen_file[REPORT_SCREEN]);
    const std::string title = std::string(REPORT_TITLE_START) + number_text(static_cast<int>(run.scenario_number)) +
                              std::string(REPORT_TITLE_END);
    screen_write_title(REPORT_SCREEN, TITLE_COLUMN, title.substr(0, REPORT_TITLE_WIDTH));
    screen_write_title(REPORT_SCREEN, REPORT_VIEW_COLUMN, REPORT_VIEW);
    run.screen_line[REPORT_SCREEN] = 1;
}

}  // namespace vx
