// A run's solution in the model's convention (see solution_table.h).
#include "listing/solution_table.h"

#include <algorithm>
#include <cmath>

#include "common/codes.h"
#include "common/file_set.h"
#include "common/listfile.h"
#include "common/runstate.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace vx {

namespace {

std::string system_row_name(int16_t i) {
    const int at = run.name_top - i;
    if (at < 0 || static_cast<size_t>(at) >= run.name_table.size()) return std::string();
    return run.name_table[static_cast<size_t>(at)];
}

bool objective_maximized() {
    const int i = run.objective_row;
    return i >= 1 && i <= run.row_count && row_type(i) == ROW_MAXIMIZE;
}

// present_file_text lets a read error through; here it becomes an empty text, so
// solution_table_of_run treats an unreadable file like a missing one.
std::string text_of(const std::string& dos_name) {
    try {
        return present_file_text(dos_name);
    } catch (const RuntimeError&) {
        return std::string();
    }
}

}  // namespace

std::string present_file_text(const std::string& dos_name) {
    std::string text;
    if (!read_file_up_to(dos_name, UINT64_MAX, text)) return std::string();
    return text;
}

bool list_file_ranges(std::string text, std::unordered_map<std::string, double>& ranges) {
    ranges.clear();
    if (text.empty()) return false;
    // Filled apart from the caller's map and moved over only after the last row, so a text that
    // breaks off halfway leaves `ranges` empty, not half filled.
    std::unordered_map<std::string, double> got;
    try {
        ListReader in;
        in.open_text(std::move(text));
        // Three integers precede the rows. The third is read only to step past it, since the
        // reader takes the fields strictly in order.
        const long rows = in.read_integer();
        const long cols = in.read_integer();
        (void)in.read_integer();
        if (rows < 0 || cols < 0) return false;
        for (long i = 0; i < rows; ++i) {
            std::string name = in.read_text();
            const long type = in.read_integer();
            const double lower = in.read_single();
            const double upper = in.read_single();
            // All four fields are read for every row, to stay in step, but only range rows are
            // kept: limits 10 and 25 store 15. If a name comes twice, the later row wins.
            if (type == ROW_RANGE) got[std::move(name)] = upper - lower;
        }
    } catch (const RuntimeError&) {
        return false;
    }
    ranges = std::move(got);
    return true;
}

std::string run_plan_list_file() {
    return run.scenario_number <= 1 ? run.data_path + run.master_plan_name + std::string(PLAN_LIST_EXTENSION)
                                    : run.home_path + run.scenario_name + std::string(PLAN_LIST_EXTENSION);
}

SolutionTable solution_table(const SolutionRecords& records, const ShownNames* names,
                             const std::unordered_map<std::string, double>* ranges) {
    SolutionTable table;
    table.names_given = names != nullptr;
    if (names != nullptr) table.kind = names->kind;
    const double sense = objective_maximized() ? -1.0 : 1.0;
    // Records and run record share the same 1-based numbering. The loop stops at the shorter of
    // the two, so records with fewer columns give a shorter table.
    for (int16_t j = 1; j <= run.col_count && static_cast<size_t>(j) < records.columns.size(); ++j) {
        const SolutionRecords::Column& c = records.columns[static_cast<size_t>(j)];
        if (!c.given) continue;
        SolutionEntry e;
        e.key = column_name(j);
        e.name = names != nullptr ? names->column(e.key) : std::string();
        if (e.name == e.key) e.name.clear();  // no other name than the key
        e.status = column_status(j);
        e.value = c.value;
        const double direction = e.status == STATUS_AT_UPPER ? -1.0 : 1.0;
        // Two sign changes can cancel: maximizing, a record of 2.5 becomes -2.5 at the lower bound
        // and sets differs_from_records, but stays 2.5 at the upper bound. Zero is handled apart
        // so that no negative zero arises.
        e.price = c.reduced_cost == 0 ? 0.0 : sense * direction * c.reduced_cost;
        if (e.price != c.reduced_cost) table.differs_from_records = true;
        table.columns.push_back(std::move(e));
    }
    for (int16_t i = 1; i <= run.row_count && static_cast<size_t>(i) < records.rows.size(); ++i) {
        const SolutionRecords::Row& r = records.rows[static_cast<size_t>(i)];
        // Skipped rows leave no gap, so a position in table.rows is not a row number; use the key
        // to identify a row.
        if (!r.given || row_type(i) < FIRST_CONSTRAINT_TYPE) continue;
        SolutionEntry e;
        e.key = system_row_name(i);
        e.name = names != nullptr ? names->row(e.key) : std::string();
        if (e.name == e.key) e.name.clear();  // no other name than the key
        e.value = r.slack;
        e.price = r.dual;
        // A range row is an equation in the run record by now: the list file
        // says which rows are ranges, and their ranges.
        if (ranges == nullptr) {
            // Only a range row has a slack beside an equation's 0; one of 0
            // is 0 from either limit.
            if (row_type(i) == ROW_EQ && r.slack != 0) table.ranges_known = false;
        } else if (const auto it = ranges->find(e.key); it != ranges->end()) {
            // single precision, as the record's: the nearer limit's distance
            const double nearer = static_cast<float>(std::min(r.slack, it->second - r.slack));
            // With a range of 15, a slack of 12 becomes min(12, 3) = 3 and marks the table as
            // differing; a slack of 4 stays 4 and marks nothing.
            if (nearer != e.value) table.differs_from_records = true;
            e.value = nearer;
        }
        table.rows.push_back(std::move(e));
    }
    return table;
}

bool solution_table_of_run(SolutionTable& table) {
    // Cleared before anything is read, so a false return never leaves an earlier run's entries
    // with the caller.
    table = SolutionTable{};
    SolutionRecords records;
    std::string reason;
    const std::string data = text_of(run.home_path + std::string(FILE_DATA));
    if (!read_solution_records(data, records, reason)) return false;
    ShownNames names;
    const std::string names_text = text_of(run.home_path + std::string(FILE_MODEL_NAMES));
    const bool named = !names_text.empty() && shown_names_from_text(names_text, names);
    std::unordered_map<std::string, double> ranges;
    const bool ranged = list_file_ranges(text_of(run_plan_list_file()), ranges);
    // A null pointer and an empty map mean different things here: null says the ranges are unknown
    // and may clear ranges_known, while an empty map says that the plan has no range rows.
    table = solution_table(records, named ? &names : nullptr, ranged ? &ranges : nullptr);
    return true;
}

FieldWidths field_widths(const std::vector<SolutionEntry>& entries, size_t key_min, size_t name_min, size_t room) {
    FieldWidths w{key_min, name_min};
    size_t widest_name = 0;
    for (const SolutionEntry& e : entries) {
        w.key = std::max(w.key, e.key.size());
        widest_name = std::max(widest_name, e.name.size());
    }
    // what the line leaves the name beside the key and its blank
    const size_t left = room > w.key + 1 ? room - w.key - 1 : 0;
    // With room 43 and a widest key of 8, 34 are left: a widest name of 40 is held to 34, one of
    // 20 gets 20, and one of 10 gets a name_min of 17. The minimum wins even where less is left,
    // so very long keys can take a line beyond `room`.
    w.name = std::max(name_min, std::min(widest_name, left));
    return w;
}

}  // namespace vx
