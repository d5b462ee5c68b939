// A plan's scenario turned into the generator's input.
//
// The plan database data_path + Pnnnn.DBS is a plan in the system's own terms
// (native_plan.h) or an MPS model. Scenario 1 is the master plan: its names go
// into the run record and its records into VX.DTA. A later scenario s is the
// file data_path + Pnnnn-ss.DTA of records applied over the master plan: the
// run record gets the master plan's names and VX.DTA the scenario's records
// only, since the generator merges them with the master plan's list and
// matrix files itself.
#include <string>

#include "common/file_set.h"
#include "common/numforms.h"
#include "common/runstate.h"
#include "common/start_constants.h"
#include "dispatcher/dispatcher.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "suite/session.h"

namespace vx {

namespace {

bool read_text(const std::string& dos_name, std::string& text, std::string& error) {
    try {
        text = read_whole_file(dos_name);
    } catch (const RuntimeError& e) {
        error = dos_name + ": cannot be read (run-time error " + std::to_string(e.number) + ")";
        return false;
    }
    return true;
}

// The plan database and, for a scenario of it, the scenario's records.
bool read_scenario(NativePlan& plan, std::vector<PlanRecord>& records, std::string& error) {
    const std::string database = plan_database_name();
    std::string text;
    if (!read_text(database, text, error)) return false;
    if (!is_native_plan(text)) {
        error = database + ": not a plan in the system's own terms (its first line is not " +
                std::string(NATIVE_PLAN_MAGIC) + ")";
        return false;
    }
    if (!read_native_plan(text, plan, error)) {
        error = database + " " + error;
        return false;
    }
    if (run.scenario_number <= 1) {
        records = plan.records;
        return true;
    }
    const std::string file = scenario_data_name(run.scenario_number);
    if (!file_present(file)) {
        error = "scenario " + std::to_string(run.scenario_number) + " has no data file " + file +
                " (Alt-E writes one)";
        return false;
    }
    if (!read_text(file, text, error)) return false;
    if (!read_data_records(text, 1, records, error) || !check_record_names(plan, records, error)) {
        error = file + " " + error;
        return false;
    }
    return true;
}

// The plan's names in the run record as the generator takes them: columns
// upward from 1, rows downward from name_top, the objective row under the
// objective label.
void put_names(const NativePlan& plan, const std::string& label) {
    run.name_capacity = NAME_LIMIT;
    run.name_top = NAME_LIMIT + 1;
    for (int k = 1; k <= NAME_LIMIT; ++k) run.name_table[static_cast<size_t>(k)].clear();
    run.col_count = static_cast<int16_t>(plan.columns.size());
    run.row_count = static_cast<int16_t>(plan.rows.size());
    for (size_t j = 0; j < plan.columns.size(); ++j) run.name_table[j + 1] = plan.columns[j].name;
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        const std::string& name = plan.rows[i].name;
        run.name_table[static_cast<size_t>(run.name_top) - (i + 1)] = name == plan.objective ? label : name;
    }
    // Room in the matrix store for a slack or an artificial column of every row.
    run.col_capacity = run.row_count;
    run.names_carried = -1;
}

// The objective's sense: odd objective modes minimize, even ones maximize;
// the method (MOD 4 of 2 or more: dual) stays as the environment chose it.
void set_objective(const NativePlan& plan, const std::string& label) {
    run.objective_label = label;
    const bool odd = (run.objective_mode & 1) != 0;
    if (plan.maximize && odd) run.objective_mode = static_cast<int16_t>(run.objective_mode - 1);
    if (!plan.maximize && !odd) run.objective_mode = static_cast<int16_t>(run.objective_mode + 1);
}

void write_data_file(const NativePlan& plan, const std::vector<PlanRecord>& records, const std::string& label) {
    TextWriter out;
    out.create(run.home_path + std::string(FILE_DATA));
    for (const PlanRecord& r : records) out.write_line(data_record_line(r, plan.objective, label));
    out.write_line("\x1A");
    out.close();
}

}  // namespace

std::string plan_database_name() { return run.data_path + run.plan_db_file; }

std::string scenario_data_name(int scenario) {
    if (scenario <= 1) return plan_database_name();
    const PlanNames names = plan_names_for(run.plan_number, static_cast<int16_t>(scenario));
    return run.data_path + names.scenario_name + std::string(SCENARIO_EXTENSION);
}

bool check_scenario(std::string& error, size_t& count) {
    NativePlan plan;
    std::vector<PlanRecord> records;
    if (!read_scenario(plan, records, error)) return false;
    count = records.size();
    return true;
}

bool prepare_scenario(std::string& error) {
    NativePlan plan;
    std::vector<PlanRecord> records;
    if (!read_scenario(plan, records, error)) return false;
    const std::string label = plan_objective_label(plan);
    try {
        write_data_file(plan, records, label);
    } catch (const RuntimeError& e) {
        error = run.home_path + std::string(FILE_DATA) + ": cannot be written (run-time error " +
                std::to_string(e.number) + ")";
        return false;
    }
    put_names(plan, label);
    set_objective(plan, label);
    return true;
}

PlanTableEntry plan_table_entry(int plan_number) {
    PlanTableEntry entry;
    std::string text;
    std::string ignored;
    const std::string table = run.data_path + std::string(FILE_PLAN_TABLE);
    if (!file_present(table) || !read_text(table, text, ignored)) return entry;
    const std::vector<std::string> lines = text_lines(text.substr(0, text.find('\x1A')));
    // A menu line "... plan N   NAME   description", and the lines under the
    // description that continue it.
    const std::string wanted = "plan " + std::to_string(plan_number);
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string lower = lines[i];
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        size_t at = lower.find(wanted);
        while (at != std::string::npos) {
            const size_t after = at + wanted.size();
            if ((at == 0 || lower[at - 1] == ' ') && (after == lower.size() || lower[after] == ' ')) break;
            at = lower.find(wanted, at + 1);
        }
        if (at == std::string::npos) continue;
        const std::string& line = lines[i];
        size_t p = at + wanted.size();
        while (p < line.size() && line[p] == ' ') ++p;
        size_t q = p;
        while (q < line.size() && line[q] != ' ') ++q;
        entry.name = line.substr(p, q - p);
        while (q < line.size() && line[q] == ' ') ++q;
        if (q < line.size()) entry.description.push_back(line.substr(q));
        const size_t column = q;
        for (size_t k = i + 1; k < lines.size() && column > 0; ++k) {
            const std::string& next = lines[k];
            const size_t first = next.find_first_not_of(' ');
            if (first == std::string::npos || first < column) break;
            entry.description.push_back(next.substr(first));
        }
        break;
    }
    return entry;
}

bool plan_menu_available() {
    std::string text, ignored;
    const std::string table = run.data_path + std::string(FILE_PLAN_TABLE);
    if (!file_present(table) || !read_text(table, text, ignored)) return false;
    const std::vector<std::string> lines = text_lines(text);
    if (lines.empty() || !plan_table_keyword(lines[0])) return false;
    try {
        const PlanItems items = parse_plan_items(std::string_view(lines[0]).substr(6));
        for (int k = 1; k <= 9; ++k) {
            if (items.slot[static_cast<size_t>(k)] != 0) return true;
        }
    } catch (const RuntimeError&) {
        return false;  // the dispatcher ends at such a table: no menu to go back to
    }
    return false;
}

}  // namespace vx
