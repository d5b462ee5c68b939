// A plan's scenario turned into the generator's input.
//
// The plan database data_path + Pnnnn.DBS is a plan in the system's own terms
// (native_plan.h), an MPS model or an LP-format model, told apart by their
// first lines as every model file is (models/model_file.h) and imported by
// plan_import.h as `vx solve` imports them. Scenario 1 is the master plan: its names go
// into the run record and its records into VX.DTA. A later scenario s is the
// file data_path + Pnnnn-ss.DTA of records applied over the master plan: the
// run record gets the master plan's names and VX.DTA the scenario's records
// only, since the generator merges them with the master plan's list and
// matrix files itself.
#include <algorithm>
#include <string>

#include "common/file_set.h"
#include "common/numforms.h"
#include "common/runstate.h"
#include "common/start_constants.h"
#include "dispatcher/dispatcher.h"
#include "models/model_file.h"
#include "models/mps_reader.h"
#include "models/plan_import.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "session/session.h"

namespace vx {

namespace {

// After a model the plan database was taken for but could not be read: the
// forms a plan database may have.
constexpr std::string_view DATABASE_FORMS =
    "; a plan database is a plan of the system's own (first line VORTALINE PLAN), an MPS model or an LP model";

bool read_text(const std::string& dos_name, std::string& text, std::string& error) {
    try {
        text = read_whole_file(dos_name);
    } catch (const RuntimeError& e) {
        error = dos_name + ": cannot be read (run-time error " + std::to_string(e.number) + ")";
        return false;
    }
    return true;
}

// A plan database or a scenario file, refused unread beyond PLAN_FILE_LIMIT
// bytes: the session holds a plan in memory in proportion to what the
// system can hold, not to the file's size.
bool read_plan_text(const std::string& dos_name, std::string& text, std::string& error) {
    uint64_t size = 0;
    if (file_size_of(dos_name, size) && size > PLAN_FILE_LIMIT) {
        error = dos_name + ": " + std::to_string(size) + " bytes, more than a plan of " +
                std::to_string(PLAN_NAME_LIMIT) + " names needs (at most " + std::to_string(PLAN_FILE_LIMIT) + ")";
        return false;
    }
    return read_text(dos_name, text, error);
}

// A scenario as the generator is to get it: the plan's names (the objective
// row as the plan names it), the objective label, and the text of VX.DTA.
struct ScenarioInput {
    NativePlan names;
    std::string label;
    std::string data_text;
    bool imported = false;  // an MPS model: its import gives the run record's names
    PlanImport import;
};

std::string record_lines(const std::vector<PlanRecord>& records, const std::string& objective,
                         const std::string& label) {
    std::string text;
    for (const PlanRecord& r : records) text += data_record_line(r, objective, label) + "\r\n";
    return text + "\x1A\r\n";
}

// The names of an imported model as a plan names them, for the check of a
// scenario's records: the key names of its columns, its rows' names in the
// system, the objective under the model's own name.
NativePlan imported_names(const PlanImport& import) {
    NativePlan names;
    names.objective = import.model.objective >= 0
                          ? import.model.rows[static_cast<size_t>(import.model.objective)].name
                          : import.objective_name;
    names.maximize = import.maximize;
    names.rows.push_back({names.objective, "objective"});
    for (const PlanRow& r : import.rows) names.rows.push_back({r.name, ""});
    for (const PlanColumn& c : import.columns) names.columns.push_back({c.key_name, ""});
    return names;
}

bool read_database(const std::string& database, ScenarioInput& in, std::string& error) {
    std::string text;
    if (!read_plan_text(database, text, error)) return false;
    if (is_native_plan(text)) {
        if (!read_native_plan(text, in.names, error)) {
            error = database + " " + error;
            return false;
        }
        in.label = plan_objective_label(in.names);
        in.data_text = record_lines(in.names.records, in.names.objective, in.label);
        return true;
    }
    // Not in the system's own terms: an MPS or an LP model, its form told by
    // its first lines (gzip inflated first), imported as `vx solve` imports it.
    size_t given = 0;
    const MpsSource source = [&](char* out, size_t size) -> long {
        const size_t n = std::min(size, text.size() - given);
        text.copy(out, n, given);
        given += n;
        return static_cast<long>(n);
    };
    MpsModel model;
    MpsError mps_error;
    ModelForm form = ModelForm::unknown;
    if (!read_model_source(source, database, model, mps_error, &form)) {
        error = mps_error.text();
        // A file of no form the system reads: its refusal names them already.
        if (form == ModelForm::mps || form == ModelForm::lp)
            error += std::string(" (read as ") + (form == ModelForm::lp ? "an LP" : "an MPS") + " model" +
                     std::string(DATABASE_FORMS) + ")";
        return false;
    }
    ImportSettings settings;
    settings.objective_label = run.objective_label;
    settings.objective_mode = run.objective_mode;
    settings.service_capacity = run.service_capacity;
    std::string reason;
    if (!plan_import_translate(model, settings, in.import, reason)) {
        error = database + ": " + reason;
        return false;
    }
    in.imported = true;
    in.names = imported_names(in.import);
    in.label = in.import.objective_name;
    in.data_text = plan_import_data_text(in.import);
    return true;
}

// The plan database and, for a scenario of it, the scenario's records.
bool read_scenario(ScenarioInput& in, std::string& error, size_t& count) {
    if (!read_database(plan_database_name(), in, error)) return false;
    // The records in VX.DTA: its lines but the end line.
    const auto records_of = [](const std::string& text) {
        const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
        return lines > 0 ? lines - 1 : 0;
    };
    if (run.scenario_number <= 1) {
        count = records_of(in.data_text);
        return true;
    }
    const std::string file = scenario_data_name(run.scenario_number);
    if (!file_present(file)) {
        error = "scenario " + std::to_string(run.scenario_number) + " has no data file " + file +
                " (Alt-E writes one)";
        return false;
    }
    std::string text;
    std::vector<PlanRecord> records;
    if (!read_plan_text(file, text, error)) return false;
    if (!read_data_records(text, 1, records, error) || !check_record_names(in.names, records, error)) {
        error = file + " " + error;
        return false;
    }
    in.data_text = record_lines(records, in.names.objective, in.label);
    count = records_of(in.data_text);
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
    for (size_t j = 0; j < plan.columns.size(); ++j) column_name(static_cast<int>(j + 1)) = plan.columns[j].name;
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        const std::string& name = plan.rows[i].name;
        row_name(static_cast<int>(i + 1)) = name == plan.objective ? label : name;
    }
    // Room in the matrix store for a slack or an artificial column of every row.
    run.col_capacity = run.row_count;
    run.names_carried = -1;
    // The objective's sense: odd objective modes minimize, even ones maximize;
    // the method (MOD 4 of 2 or more: dual) stays as the environment chose it.
    run.objective_label = label;
    const bool odd = (run.objective_mode & 1) != 0;
    if (plan.maximize && odd) run.objective_mode = static_cast<int16_t>(run.objective_mode - 1);
    if (!plan.maximize && !odd) run.objective_mode = static_cast<int16_t>(run.objective_mode + 1);
}

}  // namespace

ShownNames planner_names(const NativePlan& plan, const std::string& label) {
    // A description is a text item of the names file: no quote, no control byte.
    const auto clean = [](std::string text) {
        for (char& c : text) {
            if (c == '"') c = '\'';
            else if (static_cast<unsigned char>(c) < ' ') c = ' ';
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    };
    ShownNames names;
    names.kind = NamesKind::planner;
    for (const PlanName& c : plan.columns) names.columns.emplace_back(c.name, clean(c.description));
    // The objective row first, under the label the generator knows it by.
    names.rows.emplace_back(label, plan.objective);
    for (const PlanName& r : plan.rows)
        if (r.name != plan.objective) names.rows.emplace_back(r.name, clean(r.description));
    return names;
}

std::string plan_database_name() { return run.data_path + run.plan_db_file; }

std::string scenario_data_name(int scenario) {
    if (scenario <= 1) return plan_database_name();
    const PlanNames names = plan_names_for(run.plan_number, static_cast<int16_t>(scenario));
    return run.data_path + names.scenario_name + std::string(SCENARIO_EXTENSION);
}

bool check_scenario(std::string& error, size_t& count) {
    ScenarioInput in;
    return read_scenario(in, error, count);
}

bool prepare_scenario(std::string& error) {
    ScenarioInput in;
    size_t count = 0;
    if (!read_scenario(in, error, count)) return false;
    try {
        TextWriter out;
        out.create(run.home_path + std::string(FILE_DATA));
        out.write(in.data_text);
        out.close();
    } catch (const RuntimeError& e) {
        error = run.home_path + std::string(FILE_DATA) + ": cannot be written (run-time error " +
                std::to_string(e.number) + ")";
        return false;
    }
    // The names the planner knows, for the solution lists and the export:
    // an imported model's own names, or the descriptions of a plan in the
    // system's own terms beside its keys.
    const std::string names_file = run.home_path + std::string(FILE_MODEL_NAMES);
    try {
        if (in.imported) {
            plan_import_write_names(in.import, names_file);
        } else {
            TextWriter out;
            out.create(names_file);
            out.write(shown_names_text(planner_names(in.names, in.label)));
            out.close();
        }
    } catch (const RuntimeError& e) {
        error = names_file + ": cannot be written (run-time error " + std::to_string(e.number) + ")";
        return false;
    }
    if (in.imported) {
        plan_import_to_run(in.import, run);
        run.names_carried = -1;
    } else {
        put_names(in.names, in.label);
    }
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

PlanTableEntry plan_own_entry() {
    PlanTableEntry entry;
    std::string text, ignored;
    if (!read_text(plan_database_name(), text, ignored) || !is_native_plan(text)) return entry;
    NativePlan plan;
    if (!read_native_plan(text, plan, ignored)) return entry;
    entry.name = plan.name;
    entry.description = plan.text;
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
