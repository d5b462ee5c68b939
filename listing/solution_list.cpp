#include "listing/solution_list.h"

#include <algorithm>
#include <unordered_map>

#include "common/basis_file.h"
#include "common/batch_end.h"
#include "common/codes.h"
#include "common/file_set.h"
#include "common/numforms.h"
#include "common/program.h"
#include "common/runstate.h"
#include "common/shown_names.h"
#include "common/solution_records.h"
#include "listing/solution_table.h"
#include "listing/ranges_list.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "screen/screen.h"

namespace vx {

namespace {

constexpr char END_BYTE = '\x1A';

std::string report_name() { return run.home_path + std::string(FILE_SOLUTION_REPORT); }

std::string number_field(float v) { return pad_cut(number_text(v), 12); }

// Padded to `width` but never cut: a line of the rows missed names its row whole.
std::string padded(std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string system_row_name(int16_t i) {
    const int at = run.name_top - i;
    if (at < 0 || static_cast<size_t>(at) >= run.name_table.size()) return std::string();
    return run.name_table[static_cast<size_t>(at)];
}

}  // namespace

std::string missed_limits_lines(std::string basis_text, std::string names_text) {
    ShownNames names;
    const bool shown = !names_text.empty() && shown_names_from_text(std::move(names_text), names);
    const bool planner = shown && names.kind == NamesKind::planner;
    std::string out = "\r\n" + std::string(RAW_MISSED_TITLE) + "\r\n\r\n" + std::string(RAW_MISSED_INTRO) + "\r\n" +
                      std::string(RAW_MISSED_INTRO_2) + "\r\n\r\n";
    BasisFile basis;
    // A basis of other counts is an older run's: it says nothing of this plan.
    if (!basis_file_from_text(std::move(basis_text), basis) || basis.rows != run.row_count ||
        basis.columns != run.col_count)
        return out + std::string(RAW_MISSED_UNKNOWN) + "\r\n";
    if (basis.shortfalls.empty()) return out + std::string(RAW_MISSED_NONE) + "\r\n";
    // the rows first, then the columns, each in the file's order
    for (const bool rows : {true, false}) {
        for (const BasisShortfall& s : basis.shortfalls) {
            if (s.is_row != rows) continue;
            const std::string amount = std::string(RAW_MISSED_BY) + number_text(s.amount, NumberKind::single);
            if (s.is_row) {
                const std::string name = system_row_name(s.index);
                // the planner's names: the key, then the description
                const std::string shown_name = !shown     ? name
                                               : planner ? padded(name, 8) + " " + names.row(name)
                                                         : names.row(name);
                out += std::string(RAW_MISSED_ROW) + padded(shown_name, 23) + amount + "\r\n";
            } else {
                const std::string& name = column_name(s.index);
                out += std::string(RAW_MISSED_COLUMN) + padded(name, 5) + " " +
                       padded(shown ? names.column(name) : std::string(), 17) + amount + "\r\n";
            }
        }
    }
    return out;
}

std::string raw_convention_lines(const SolutionTable& table) {
    std::string out;
    if (table.differs_from_records)
        out += "\r\n" + std::string(RAW_CONVENTION) + "\r\n" + std::string(RAW_CONVENTION_2) + "\r\n" +
               std::string(RAW_CONVENTION_3) + "\r\n";
    if (!table.ranges_known) out += (out.empty() ? "\r\n" : "") + std::string(RAW_RANGES_UNKNOWN) + "\r\n";
    return out;
}

std::string solution_table_lines(const SolutionTable& table) {
    const bool planner = table.names_given && table.kind == NamesKind::planner;
    // " BS " key " " name " VL=" 12 " RC=" 12: what is left of the line for the key and the name
    constexpr size_t NUMBERS = 4 + 12 + 4 + 12;
    const size_t room = RAW_LINE_WIDTH - 4 - NUMBERS;
    std::string out = raw_convention_lines(table) + "\r\n" + std::string(RAW_COLUMNS_TITLE) + "\r\n\r\n";
    const FieldWidths cw = field_widths(table.columns, 5, 17, room);
    for (const SolutionEntry& c : table.columns) {
        out += std::string(c.status == STATUS_BASIC ? RAW_BASIC_MARK : "    ") + padded(c.key, cw.key) + " " +
               pad_cut(c.name, cw.name) + " VL=" + number_field(static_cast<float>(c.value)) +
               " RC=" + number_field(static_cast<float>(c.price)) + "\r\n";
    }
    out += "\r\n" + std::string(RAW_ROWS_TITLE) + "\r\n\r\n";
    if (planner) {
        const FieldWidths rw = field_widths(table.rows, 8, 14, room);
        for (const SolutionEntry& r : table.rows)
            out += "    " + padded(r.key, rw.key) + " " + pad_cut(r.name, rw.name) + " SL=" +
                   number_field(static_cast<float>(r.value)) + " D$=" + number_field(static_cast<float>(r.price)) +
                   "\r\n";
    } else {
        // the model's name where it has one, else the system's
        size_t width = 23;
        for (const SolutionEntry& r : table.rows) width = std::max(width, (r.name.empty() ? r.key : r.name).size());
        width = std::min(width, room);
        for (const SolutionEntry& r : table.rows)
            out += "    " + pad_cut(r.name.empty() ? r.key : r.name, width) + " SL=" +
                   number_field(static_cast<float>(r.value)) + " D$=" + number_field(static_cast<float>(r.price)) +
                   "\r\n";
    }
    if (table.names_given && !planner)
        out += "\r\n" + std::string(RAW_LEGEND) + "\r\n" + std::string(RAW_LEGEND_2) + "\r\n";
    return out;
}

std::string raw_solution_lines(std::string_view data_text, const std::string& names_file, const std::string& list_text) {
    ShownNames names;
    const bool shown = !names_file.empty() && read_shown_names(names_file, names);
    SolutionRecords records;
    std::string reason;
    if (!read_solution_records(data_text, records, reason))
        return "\r\n" + std::string(RAW_COLUMNS_TITLE) + "\r\n\r\n" + std::string(RAW_NO_RECORDS) + "\r\n";
    std::unordered_map<std::string, double> ranges;
    const bool ranged = list_file_ranges(list_text, ranges);
    return solution_table_lines(solution_table(records, shown ? &names : nullptr, ranged ? &ranges : nullptr));
}

void check_chain_start() {
    if (run.home_drive == 0) end_program(0);
}

void bind_solution_screens() {
    int16_t result = 0;
    service_bind(run.home_drive, result);
    if (result > 0) end_program(1);
}

void write_raw_solution_list() {
    std::string report;
    if (!read_file_up_to(report_name(), UINT64_MAX, report)) return;
    if (report.find(RAW_HEADING_MARK) == std::string::npos) return;
    // The list takes the place of the end line; the file ends with it again.
    const size_t end = report.find(END_BYTE);
    if (end != std::string::npos) report.erase(end);
    const std::string data = run.home_path + std::string(FILE_DATA);
    const std::string data_text = present_file_text(data);
    const std::string names_file = run.home_path + std::string(FILE_MODEL_NAMES);
    // No plan meets the limits: first the rows and bounds the last one misses.
    if (run.infeasible_row_count > 0) {
        const std::string basis = run.home_path + std::string(FILE_BASIS);
        report += missed_limits_lines(present_file_text(basis),
                                      present_file_text(names_file));
    }
    const std::string list = run_plan_list_file();
    report += raw_solution_lines(data_text, names_file, present_file_text(list));
    report += run_ranges_lines();  // the ranges, when the run asked for them
    report += std::string(1, END_BYTE) + "\r\n";
    // Written beside the report first: a write that fails (a full disk)
    // leaves the optimizer's report as it was.
    const std::string fresh = run.home_path + std::string(FILE_SOLUTION_LIST_NEW);
    try {
        TextWriter out;
        out.create(fresh);
        out.write(report);
        out.close();
    } catch (const RuntimeError&) {
        delete_if_present(fresh);
        throw;
    }
    rename_file(fresh, report_name());
}

void show_solution_screen() {
    // The optimizer gave the file to screen 3 with its title; the screen
    // takes the file again, now with the list, from its first line.
    if (!file_exists(report_name())) return;
    run.screen_file[RAW_REPORT_SCREEN] = report_name();
    run.work_file = report_name();
    screen_load_file(RAW_REPORT_SCREEN, run.screen_file[RAW_REPORT_SCREEN]);
    run.screen_line[RAW_REPORT_SCREEN] = 1;
}

void hand_back() {
    if (batch_chain()) end_batch_chain();
    start_program(run.session_mode > 0 && run.session_mode < 10 ? PROGRAM_STR : PROGRAM_UTL);
}

}  // namespace vx
