/*
 * Turns the ranges an optimizer run left behind into listing lines, using the run record for the
 * counts and the keys. Control enters at run_ranges_lines, which reads the two files and passes
 * their texts to ranges_list_lines; that one parses them, compares the counts with the run record,
 * and writes the column ranges before the row ranges. When there is nothing to list the result is
 * an empty string, so a caller can append it untested. Both functions depend on the global run
 * record being filled beforehand.
 */
#include "listing/ranges_list.h"

#include "common/codes.h"
#include "common/file_set.h"
#include "common/host_settings.h"
#include "common/numforms.h"
#include "common/range_file.h"
#include "common/runstate.h"
#include "common/shown_names.h"
#include "listing/solution_table.h"
#include "platform/files.h"

namespace vx {

namespace {

std::string number_field(double v) { return pad_cut(number_text(static_cast<float>(v)), 12); }

std::string row_name_of(int16_t i) {
    // Row names stand in descending order below name_top: with name_top 10, row 3 is entry 7. An
    // index outside the table gives an empty name.
    const int at = run.name_top - i;
    if (at < 0 || static_cast<size_t>(at) >= run.name_table.size()) return std::string();
    return run.name_table[static_cast<size_t>(at)];
}

}  // namespace

std::string ranges_list_lines(std::string ranges_text, std::string names_text) {
    RangeFile ranges;
    if (!range_file_from_text(std::move(ranges_text), ranges) || ranges.rows != run.row_count ||
        ranges.columns != run.col_count)
        return std::string();
    ShownNames names;
    // An absent or unreadable names text doesn't stop the list; the keys then stand alone.
    const bool shown = !names_text.empty() && shown_names_from_text(std::move(names_text), names);
    auto row_shown = [&](int16_t i) {
        const std::string name = row_name_of(i);
        return shown ? names.row(name) : name;
    };
    // The sign of k carries the kind of variable: 4 is column 4, -2 gives "row " and the name of
    // row 2, and 0 gives "-".
    auto variable = [&](int16_t k) -> std::string {
        if (k > 0) {
            const std::string& key = column_name(k);
            return shown ? key + " " + names.column(key) : key;
        }
        if (k < 0) return "row " + row_shown(static_cast<int16_t>(-k));
        return "-";
    };
    std::string out = "\r\n" + std::string(RANGES_TITLE) + "\r\n\r\n" + RANGES_INTRO + "\r\n";
    if (ranges.degenerate) out += std::string(RANGES_DEGENERATE) + "\r\n";
    out += "\r\n";
    for (const RangeLine& c : ranges.column_ranges) {
        const std::string& key = column_name(c.index);
        out += "    " + pad_cut(key, 5) + " " + pad_cut(shown ? names.column(key) : std::string(), 17) +
               " C=" + number_field(c.value) + " LO=" + number_field(c.lower.limit) + " UP=" +
               number_field(c.upper.limit) + "\r\n";
        out += RANGES_ENTERS + pad_cut(variable(c.lower.variable), 22) + RANGES_AT_UP + variable(c.upper.variable) + "\r\n";
    }
    out += "\r\n";
    for (const RangeLine& w : ranges.row_ranges) {
        out += "    " + pad_cut(row_shown(w.index), 23) + " B=" + number_field(w.value) + " LO=" +
               number_field(w.lower.limit) + " UP=" + number_field(w.upper.limit) + "\r\n";
        out += RANGES_LEAVES + pad_cut(variable(w.lower.variable), 22) + RANGES_AT_UP + variable(w.upper.variable) + "\r\n";
    }
    return out;
}

std::string run_ranges_lines() {
    // The same settings VX-OPT read: the list stands beside the VX.RNG it wrote.
    if (!read_host_settings().ranges) return std::string();
    return ranges_list_lines(present_file_text(run.home_path + std::string(FILE_RANGES)),
                             present_file_text(run.home_path + std::string(FILE_MODEL_NAMES)));
}

}  // namespace vx
