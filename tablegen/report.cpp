// The tableau report VX.SC4: the variables, the active constraints, the
// bounds and the equations term by term, after the warnings written while
// the data were read; and screen 4, which shows it to the next program.
//
// Lines end with CR LF; 08h switches the highlight; 0Ch is a form feed; the
// last line holds the byte 1Ah.
#include <cmath>
#include <string>
#include <vector>

#include "common/codes.h"
#include "common/file_set.h"
#include "common/numforms.h"
#include "common/plan_matrix_file.h"
#include "common/runstate.h"
#include "common/start_constants.h"
#include "screen/screen.h"
#include "tablegen/generator.h"
#include "tablegen/texts.h"

namespace vx {

namespace {

constexpr char HIGHLIGHT = '\x08';
constexpr std::string_view FORM_FEED = "\x0C";
constexpr std::string_view END_BYTE = "\x1A";

// Appends to the report file the run already has open, so each section lands behind the warnings
// and the sections before it.
void line(std::string_view text) { gen.report_file.write_line(text); }

// The same byte turns the highlight on and off, so it has to stand on both sides of the text; with
// one missing, the state would stay switched for what follows.
std::string highlighted(std::string_view text) { return HIGHLIGHT + std::string(text) + HIGHLIGHT; }

std::string heading_line() {
    return std::string(REPORT_HEADING_1) + number_text(static_cast<long>(run.plan_number)) +
           std::string(REPORT_HEADING_2) + number_text(static_cast<long>(run.scenario_number)) +
           std::string(REPORT_HEADING_3);
}

// Cutting as well as padding keeps the columns aligned when a name is longer than the field.
std::string name_field(std::string_view name) { return pad_cut(name, REPORT_NAME_FIELD) + std::string(REPORT_NAME_SEPARATOR); }

// Names five to a line in 13-character fields; the last line filled with
// empty fields; one empty line after. Without names, one line of empty
// fields.
void write_name_lines(const std::vector<std::string>& names) {
    const std::string empty_field = name_field("");
    if (names.empty()) {
        std::string fields;
        for (int k = 0; k < REPORT_NAMES_PER_LINE; ++k) fields += empty_field;
        line(fields);
        line("");
        return;
    }
    line("");
    std::string text;
    int fields = 0;
    for (const std::string& name : names) {
        // The lead is added only when a name opens a line, so a list that ends on a full line
        // leaves no started line behind.
        if (fields == 0) text = std::string(REPORT_NAME_LEAD);
        text += name_field(name);
        if (++fields == REPORT_NAMES_PER_LINE) {
            line(text);
            fields = 0;
        }
    }
    // With 7 names, 2 are left over and 3 empty fields fill the line; with 10, the loop has
    // written both full lines, `fields` is 0 and nothing more is due.
    if (fields > 0) {
        for (; fields < REPORT_NAMES_PER_LINE; ++fields) text += empty_field;
        line(text);
    }
    line("");
}

std::string row_type_label(int16_t type) {
    // Guards the table index below: a type outside the labelled range gives an empty label instead
    // of a read past the table.
    if (type < LOWEST_ROW_TYPE || type > HIGHEST_ROW_TYPE) return {};
    return std::string(ROW_TYPE_LABEL[type - LOWEST_ROW_TYPE]);
}

void write_title_and_variables() {
    line("");
    line(heading_line());
    line("");
    const std::string_view title = run.scenario_number == 1 ? REPORT_TITLE_MASTER : REPORT_TITLE_UPDATED;
    line(highlighted(std::string(title) + std::string(REPORT_MATRIX)));
    line("");
    line(highlighted(std::string(REPORT_VARIABLES) + number_item(run.col_count, NumberKind::integer)));
    std::vector<std::string> names;
    for (int j = 1; j <= run.col_count; ++j) names.push_back(column_name(j));
    write_name_lines(names);
}

void write_constraints() {
    // The count is the one write_plan_matrix_file leaves after taking out single-entry rows, so
    // that step must run before the report. The names below are picked by row type instead.
    line(highlighted(std::string(REPORT_CONSTRAINTS) + number_item(gen.report_row_count, NumberKind::integer)));
    std::vector<std::string> names;
    for (int i = 1; i <= run.row_count; ++i) {
        if (row_type(i) != 0) names.push_back(row_name(i));
    }
    write_name_lines(names);
    line(FORM_FEED);
}

void write_bounds() {
    line("");
    line("");
    line(heading_line());
    line("");
    line(highlighted(REPORT_BOUNDS));
    line("");
    // Typed columns exist only up to this extent, so an extent of 0 means that no column has
    // bounds to list.
    if (run.master_third_count == 0) {
        line("");
        line(REPORT_UNBOUNDED);
        return;
    }
    std::string text(REPORT_TERM_LEAD);
    size_t used = 0;  // the entries on the line, the leading blanks not counted
    for (int j = 1; j <= run.master_third_count; ++j) {
        if (column_type(j) == 0) continue;
        std::string entry = " (" + column_name(j) + ")=" + low_text(column_lower(j)) + ":" + high_text(column_upper(j));
        // Rounds up to the next multiple of the field width, and always beyond the entry's own
        // length: were the width 20, 19 characters would take 20 and 20 would take 40. At least
        // one blank therefore parts two entries.
        const size_t width = REPORT_BOUND_WIDTH * (entry.size() / REPORT_BOUND_WIDTH) + REPORT_BOUND_WIDTH;
        entry.resize(width, ' ');
        if (used + entry.size() > REPORT_LINE_WIDTH) {
            line(text);
            text = std::string(REPORT_TERM_LEAD);
            used = 0;
        }
        text += entry;
        used += entry.size();
    }
    // Writes the last, partly filled line; the loop writes a line only when the next entry no
    // longer fits.
    line(text);
    line("");
}

// Reads the rows back from the active matrix file, which write_active_matrix_file leaves open, so
// only rows written there appear. Each row gives a head line and then its terms, wrapped at the
// line width.
void write_equations() {
    line(FORM_FEED);
    line("");
    line("");
    line(heading_line());
    line("");
    line(highlighted(REPORT_EQUATIONS));
    line("");
    // It is written when the next row starts or after the last one, so the first row is preceded
    // by an empty line.
    std::string terms;  // the pending term line
    PlanMatrixReader reader(PlanMatrixReader::from_file(gen.active_matrix));
    for (;;) {
        PlanMatrixHeader header;
        if (!reader.next_header(header) || header.is_end()) break;
        const int16_t row = header.row;
        const int count = header.elements(PlanMatrixKind::active);
        if (row < 1 || row > run.row_count || count < 0) break;  // not a record this run wrote
        line(terms);
        line("");
        std::string head = highlighted(std::string(REPORT_ROW) + "  " + pad_cut(row_name(row), REPORT_NAME_FIELD)) +
                           "  " + row_type_label(row_type(row)) + "  ";
        if (row_type(row) >= FIRST_CONSTRAINT_TYPE) {
            head += std::string(REPORT_RHS) + low_text(row_lower(row));
            // Equal limits print once and different ones as a pair: 10 and 10 give "10", 10 and 25
            // give "10:25". A difference beyond the single range raises run-time error 6 in
            // single_result.
            const float range = single_result(static_cast<double>(row_upper(row)) - static_cast<double>(row_lower(row)));
            if (std::fabs(range) > SMALL) head += ":" + high_text(row_upper(row));
        }
        line(head);
        terms = std::string(REPORT_TERM_LEAD);
        // Every element has to be read, even one that is not printed, because the next header
        // follows the last element.
        for (int e = 1; e <= count; ++e) {
            PlanMatrixElement element;
            reader.next_element(element);  // a record missing reads as column 0, which is skipped
            const int16_t col = element.column;
            const float value = element.value;
            if (std::fabs(value) <= SMALL || col < 1 || col > run.col_count) continue;
            // The sign is part of the separator, so the number is printed without its own: -2.5
            // becomes " - 2.5*(name)".
            const std::string term = std::string(value < 0 ? " - " : " + ") + single_text(std::fabs(value)) + "*(" +
                                     column_name(col) + ")";
            // The lead does not count towards the width, the same measure as in write_bounds.
            if (terms.size() - REPORT_TERM_LEAD.size() + term.size() > REPORT_LINE_WIDTH) {
                line(terms);
                terms = std::string(REPORT_TERM_LEAD);
            }
            terms += term;
        }
    }
    line(terms);
    line("");
    line(FORM_FEED);
    line(END_BYTE);
}

}  // namespace

// Anything at or below run.epsilon prints as "0", negative limits included.
std::string low_text(float lo) { return lo <= run.epsilon ? std::string("0") : single_text(lo); }

// The test against zero comes first; a value at or above PLUS_INFINITY gets the no-bound text
// instead of a number.
std::string high_text(float hi) {
    if (hi <= run.epsilon) return "0";
    if (hi >= PLUS_INFINITY) return std::string(REPORT_NO_BOUND);
    return single_text(hi);
}

// The equations must come last, since they end with the 1Ah line that closes the report. Before
// this call the report file and the active matrix must be open and the row types final.
void write_report_sections() {
    write_title_and_variables();
    write_constraints();
    write_bounds();
    write_equations();
}

void prepare_report_screen() {
    // 1, 2. The report becomes screen 4's text.
    run.work_file = run.home_path + std::string(FILE_TABLEAU_REPORT);
    run.screen_file[4] = run.work_file;
    screen_load_file(FOUR, run.work_file);
    // 3. Its title and page.
    const std::string title = std::string(REPORT_SCREEN_TITLE_1) + number_text(static_cast<long>(run.scenario_number)) +
                              std::string(REPORT_SCREEN_TITLE_2) + std::string(REPORT_SCREEN_TITLE_BLANKS, ' ');
    // The blanks added to the title and the cut here hold it to a set width whatever the number of
    // digits in the scenario number.
    screen_write_title(FOUR, TITLE_COLUMN, title.substr(0, REPORT_SCREEN_TITLE_WIDTH));
    screen_write_title(FOUR, REPORT_SCREEN_VIEW_COLUMN, REPORT_SCREEN_VIEW);
    // 4.
    run.screen_line[4] = 1;
}

}  // namespace vx
