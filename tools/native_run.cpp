// A plan of the system's own solved in batch as the session solves it (see
// native_run.h).
//
// The steps that belong to the session (the files copied in, the master
// plan's stamp, the outcomes file) run in children of vx made programs of
// the installation, as the chain's own child is (prepare_dispatcher_record):
// vx itself keeps its folder, its environment and its run record for the
// next model.
#include "tools/native_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "common/basis_file.h"
#include "common/codes.h"
#include "common/file_set.h"
#include "common/program.h"
#include "common/runstate.h"
#include "common/shown_names.h"
#include "common/solution_records.h"
#include "dispatcher/dispatcher.h"
#include "models/native_plan.h"
#include "platform/dos_path.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "session/session.h"
#include "tools/commands.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

constexpr int MASTER_SCENARIO = 1;
constexpr int16_t SESSION_MODE_RUN = 1;      // an application session: the generator goes on to the optimizer
constexpr int16_t SESSION_MODE_UTILITY = 0;  // --stop-after gen: the generator's utility road
constexpr size_t PLAN_SNIFF_BYTES = 65536;   // enough of a file to see its first line

// Exit statuses of a session step's child.
constexpr int STEP_MASTER_CURRENT = 0;  // the master plan was made from the plan database as it stands
constexpr int STEP_MASTER_TO_MAKE = 1;  // it is missing or older than its data
constexpr int STEP_REFUSED = 2;         // the plan or the scenario cannot be taken (the reason on standard output)
constexpr int STEP_FAILED = 111;        // the step could not run

// ── Files of the planner ──────────────────────────────────────────────────

// A host file whole, refused beyond PLAN_FILE_LIMIT bytes unread.
bool read_plan_file(const std::string& file, std::string& text, std::string& error) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        error = file + ": cannot be read";
        return false;
    }
    const uintmax_t size = fs::file_size(file, ec);
    if (!ec && size > PLAN_FILE_LIMIT) {
        error = file + ": " + std::to_string(size) + " bytes, more than a plan of " + std::to_string(PLAN_NAME_LIMIT) +
                " names needs (at most " + std::to_string(PLAN_FILE_LIMIT) + ")";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
    if (!in && !in.eof()) {
        error = file + ": cannot be read";
        return false;
    }
    return true;
}

// The plan check's "line N: reason" as FILE:N: reason (FILE: reason without a line).
std::string at_file(const std::string& file, const std::string& error) {
    const std::string head = "line ";
    if (error.rfind(head, 0) == 0) {
        const size_t colon = error.find(": ");
        if (colon != std::string::npos) return file + ":" + error.substr(head.size(), colon - head.size()) + error.substr(colon);
    }
    return file + ": " + error;
}

// The session's "DOSNAME line N: reason" of the installation's files in the
// same form, by the file's host path.
std::string at_host_file(const std::string& error) {
    const size_t line = error.find(" line ");
    if (line == std::string::npos) return error;
    const std::string dos = error.substr(0, line);
    try {
        return at_file(host_path(dos).string(), error.substr(line + 1));
    } catch (const RuntimeError&) {
        return error;
    }
}

// The plan number of a file named Pnnnn.DBS (any case, one to four digits); 0 when it has none.
int plan_number_of(const std::string& file) {
    const std::string stem = fs::path(file).stem().string();
    if (stem.size() < 2 || stem.size() > 5 || (stem[0] != 'P' && stem[0] != 'p')) return 0;
    int n = 0;
    for (size_t i = 1; i < stem.size(); ++i) {
        if (stem[i] < '0' || stem[i] > '9') return 0;
        n = n * 10 + (stem[i] - '0');
    }
    return n;
}

// The scenario's file beside the plan database: its stem, "-", two digits, .DTA (or .dta).
std::string scenario_file_beside(const std::string& file, int scenario) {
    const fs::path p(file);
    char tail[8];
    std::snprintf(tail, sizeof tail, "-%02d", scenario);
    const fs::path upper = p.parent_path() / (p.stem().string() + tail + ".DTA");
    const fs::path lower = p.parent_path() / (p.stem().string() + tail + ".dta");
    std::error_code ec;
    return (!fs::exists(upper, ec) && fs::exists(lower, ec) ? lower : upper).string();
}

// ── The session's steps in the installation ───────────────────────────────

// Runs `step` in a child that is a program of the installation DIR; what it
// writes on standard output comes back in `out`. Its exit status;
// STEP_FAILED when it could not run (the reason on standard error).
int in_installation(const fs::path& dir, const std::function<int()>& step, std::string& out) {
    int fds[2];
    if (pipe(fds) != 0) return STEP_FAILED;
    std::fflush(stdout);
    std::fflush(stderr);
    flush_files();
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return STEP_FAILED;
    }
    if (child == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        int code = STEP_FAILED;
        try {
            prepare_dispatcher_record(dir);
            code = step();
            flush_files();
        } catch (const RuntimeError& e) {
            std::fprintf(stderr, "vx solve: %s\n", describe_error(e.number, e.detail).c_str());
            code = STEP_FAILED;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
    }
    close(fds[1]);
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got > 0) out.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR) break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : STEP_FAILED;
}

// The plan and scenario as the session chooses them: the run record's plan
// fields and the file names made from them.
void choose_plan(int plan, int scenario) {
    run.plan_number = static_cast<int16_t>(plan);
    run.scenario_number = static_cast<int16_t>(scenario);
    make_plan_names();
}

void write_installation_file(const std::string& dos_name, const std::string& bytes) {
    TextWriter out;
    out.create(dos_name);
    out.write(bytes);
    out.close();
}

// What the session's start found.
struct SessionStart {
    int status = STEP_FAILED;
    std::string database;  // the host path of the installation's plan database
    std::string refusal;   // STEP_REFUSED: why
};

// The files given copied in as plan N's, the scenario checked as the session
// checks it, and the master plan's state. A master plan older than its data
// takes every scenario's outcome with it, as the session's edit of the
// master plan does: they were optimized over the old plan.
SessionStart start_session(const fs::path& dir, int plan, int scenario, const std::string& database_bytes,
                           const std::string& scenario_bytes) {
    std::string out;
    SessionStart start;
    start.status = in_installation(
        dir,
        [&]() {
            choose_plan(plan, scenario);
            if (!database_bytes.empty()) write_installation_file(plan_database_name(), database_bytes);
            if (!scenario_bytes.empty()) write_installation_file(scenario_data_name(scenario), scenario_bytes);
            std::printf("%s\n", host_path(plan_database_name()).c_str());
            std::string error;
            size_t records = 0;
            if (!check_scenario(error, records)) {
                std::printf("%s\n", at_host_file(error).c_str());
                return STEP_REFUSED;
            }
            const bool current = master_plan_current();
            if (master_plan_made() && !current) forget_results(MASTER_SCENARIO);
            return current ? STEP_MASTER_CURRENT : STEP_MASTER_TO_MAKE;
        },
        out);
    const size_t end = out.find('\n');
    start.database = out.substr(0, end);
    if (end != std::string::npos) start.refusal = out.substr(end + 1);
    while (!start.refusal.empty() && start.refusal.back() == '\n') start.refusal.pop_back();
    return start;
}

// The session's part of a run of scenario s: the names into the run record,
// the records into VX.DTA, the codes the chain carries to its end.
void session_part(int plan, int scenario, bool stop_after_gen) {
    choose_plan(plan, scenario);
    run.session_mode = stop_after_gen ? SESSION_MODE_UTILITY : SESSION_MODE_RUN;
    std::string error;
    if (!prepare_scenario(error)) raise_error(ERR_BAD_FILE_NAME, error);
    if (scenario == MASTER_SCENARIO && !stop_after_gen) note_master_plan_run();
    run.tutorial_on = 0;
    run.handoff_code = stop_after_gen ? 0 : HANDOFF_SCENARIO_RUN;
    run.handoff_arg = HANDOFF_ARG_BATCH;
    run.return_flag = 0;
    run.objective_value = 0;
    run.infeasible_row_count = 0;
    run.iteration_count = 0;
    for (std::string_view old : {FILE_BATCH_END, FILE_SOLUTION_REPORT, FILE_TABLEAU_REPORT, FILE_MATRIX_STORE, FILE_BASIS})
        delete_if_present(run.home_path + std::string(old));
}

// The run's outcome taken as the session takes it when the chain comes
// back: into the outcomes file, and for the master plan its stamp (or, after
// an abort, the note of the run dropped). True when the master plan is then
// current.
bool take_outcome(const fs::path& dir, int plan, int scenario, const BatchResult& r, bool stop_after_gen) {
    std::string out;
    const int status = in_installation(
        dir,
        [&]() {
            choose_plan(plan, scenario);
            const bool came_back = r.outcome == BatchOutcome::optimal || r.outcome == BatchOutcome::infeasible;
            if (stop_after_gen || !came_back) {
                if (scenario == MASTER_SCENARIO) drop_master_plan_note();
                if (!stop_after_gen) record_result({scenario, Outcome::aborted, 0, r.iterations});
            } else {
                if (scenario == MASTER_SCENARIO) record_master_plan_made();
                const bool optimal = r.outcome == BatchOutcome::optimal;
                record_result({scenario, optimal ? Outcome::optimal : Outcome::infeasible,
                               optimal ? r.end_state.objective_value : 0.0f, r.iterations});
            }
            return master_plan_current() ? STEP_MASTER_CURRENT : STEP_MASTER_TO_MAKE;
        },
        out);
    return status == STEP_MASTER_CURRENT;
}

// ── The outcome by the plan's names ───────────────────────────────────────

struct ShownColumn {
    std::string name;  // the planner's description (the key when it has none)
    std::string key;   // the generator's name: #t, @g #t
    bool given = false;
    double value = 0, reduced_cost = 0;
    const char* status = "lower";
};
struct ShownRow {
    std::string name;
    std::string key;
    bool given = false;  // a row left out of the optimization has no record
    double slack = 0, dual = 0;
};
struct ShownMiss {
    bool is_row = true;
    std::string name;
    double amount = 0;
};
struct ShownSolution {
    std::vector<ShownColumn> columns;
    std::vector<ShownRow> rows;
    std::vector<ShownMiss> misses;  // infeasible: what the last plan tried misses
};

// How the planner's rows and columns are named: by a plan in the system's
// own terms (its descriptions), or by an MPS plan database's own names
// (VX.NAM, which the session's import wrote).
struct PlanNaming {
    bool native = false;
    NativePlan plan;
    ShownNames shown;
};

const char* status_word(int16_t s) {
    return s == STATUS_BASIC ? "basic" : s == STATUS_AT_UPPER ? "upper" : "lower";
}

std::string described(const std::string& description, const std::string& key) {
    return description.empty() ? key : description;
}

ShownSolution shown_solution(const fs::path& dir, const PlanNaming& names, const RunState& after) {
    ShownSolution shown;
    SolutionRecords records;
    std::string reason;
    std::ifstream data(dir / "C" / std::string(FILE_DATA), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(data), {}};
    const bool have = read_solution_records(text, records, reason);
    // The record holds the cost row's entry: the minimized objective's reduced
    // cost (the maximized one negated), measured down from the upper bound when
    // the column stands there; shown in the objective's own terms.
    const double sense = (after.objective_mode & 1) != 0 ? 1.0 : -1.0;
    std::vector<std::pair<std::string, std::string>> columns, rows;  // key, shown name
    if (names.native) {
        for (const PlanName& c : names.plan.columns) columns.emplace_back(c.name, described(c.description, c.name));
        for (const PlanName& r : names.plan.rows)
            if (r.name != names.plan.objective) rows.emplace_back(r.name, described(r.description, r.name));
    } else {
        for (int16_t j = 1; j <= after.col_count; ++j) columns.emplace_back(column_name(after, j), names.shown.column(column_name(after, j)));
        for (int16_t i = 1; i <= after.row_count; ++i)
            if (row_type(after, i) >= FIRST_CONSTRAINT_TYPE || row_type(after, i) == 0)
                if (i != after.objective_row) rows.emplace_back(row_name(after, i), names.shown.row(row_name(after, i)));
    }
    for (const auto& [key, name] : columns) {
        ShownColumn c{name, key};
        for (int16_t j = 1; j <= after.col_count; ++j) {
            if (column_name(after, j) != key) continue;
            const size_t at = static_cast<size_t>(j);
            c.given = have && at < records.columns.size() && records.columns[at].given;
            const int16_t status = column_status(after, j);
            c.status = status_word(status);
            if (c.given) {
                c.value = records.columns[at].value;
                c.reduced_cost = sense * (status == STATUS_AT_UPPER ? -1.0 : 1.0) * records.columns[at].reduced_cost;
            }
            break;
        }
        shown.columns.push_back(c);
    }
    for (const auto& [key, name] : rows) {
        ShownRow r{name, key};
        for (int16_t i = 1; i <= after.row_count; ++i) {
            if (row_name(after, i) != key) continue;
            const size_t at = static_cast<size_t>(i);
            r.given = have && at < records.rows.size() && records.rows[at].given;
            if (r.given) {
                r.slack = records.rows[at].slack;
                r.dual = records.rows[at].dual;
            }
            break;
        }
        shown.rows.push_back(r);
    }
    // What the last plan tried misses, from the optimizer's final basis.
    if (after.infeasible_row_count > 0) {
        std::ifstream in(dir / "C" / std::string(FILE_BASIS), std::ios::binary);
        BasisFile basis;
        if (basis_file_from_text(std::string(std::istreambuf_iterator<char>(in), {}), basis) &&
            basis.rows == after.row_count && basis.columns == after.col_count) {
            for (const BasisShortfall& s : basis.shortfalls) {
                const std::string key = s.is_row ? row_name(after, s.index) : column_name(after, s.index);
                std::string name = key;
                for (const auto& [k, n] : s.is_row ? rows : columns)
                    if (k == key) name = n;
                shown.misses.push_back({s.is_row, name, s.amount});
            }
        }
    }
    return shown;
}

double plain(double v) { return v == 0 ? 0.0 : v; }  // no "-0"

// What a run is, for the report: plan N, scenario K, the master plan made first.
struct RunFacts {
    std::string shown_file;  // FILE, or the installation's plan database
    std::string plan_name;
    int plan = 0;
    int scenario = 1;
    bool master_made_first = false;
    std::string home;  // the kept installation (empty when removed)
};

void print_report(const RunFacts& f, const BatchResult& r, const ShownSolution* s) {
    std::printf("%s: %s", f.shown_file.c_str(), upper_word(outcome_word(r.outcome)).c_str());
    if (r.outcome == BatchOutcome::optimal)
        std::printf("  objective %s  iterations %d  method %s\n", report_number(r.end_state.objective_value).c_str(),
                    r.iterations, r.dual ? "dual" : "primal");
    else if (r.outcome == BatchOutcome::infeasible)
        std::printf("  iterations %d  method %s\n", r.iterations, r.dual ? "dual" : "primal");
    else if (r.outcome == BatchOutcome::generated)
        std::printf("  tableau and report in %s\n", f.home.c_str());
    else
        std::printf("  %s\n", r.message.c_str());
    std::printf("  plan %d%s%s, scenario %d%s%s\n", f.plan, f.plan_name.empty() ? "" : " ", f.plan_name.c_str(),
                f.scenario, f.scenario == MASTER_SCENARIO ? " (the master plan)" : " over the master plan",
                f.master_made_first ? ", made anew first from the plan's data" : "");
    if (s == nullptr) return;
    if (!s->misses.empty()) std::printf("\n  no plan meets every limit; the last plan tried misses:\n");
    for (const ShownMiss& m : s->misses)
        std::printf("  %-6s %-32s by %s\n", m.is_row ? "row" : "column", m.name.c_str(), report_number(m.amount).c_str());
    // The names' column as wide as the longest name.
    int width = 16;
    for (const ShownColumn& c : s->columns) width = std::max(width, static_cast<int>(c.name.size()));
    for (const ShownRow& row : s->rows) width = std::max(width, static_cast<int>(row.name.size()));
    std::printf("\n  %-*s %-10s %16s %16s  %s\n", width, "column", "key", "value", "reduced cost", "status");
    for (const ShownColumn& c : s->columns)
        std::printf("  %-*s %-10s %16s %16s  %s\n", width, c.name.c_str(), c.key.c_str(),
                    c.given ? report_number(c.value).c_str() : "-", c.given ? report_number(c.reduced_cost).c_str() : "-", c.status);
    std::printf("\n  %-*s %-10s %16s %16s\n", width, "row", "key", "slack", "dual");
    for (const ShownRow& row : s->rows)
        std::printf("  %-*s %-10s %16s %16s\n", width, row.name.c_str(), row.key.c_str(),
                    row.given ? report_number(row.slack).c_str() : "-", row.given ? report_number(row.dual).c_str() : "-");
    std::printf("\n");
}

nlohmann::json report_json(const RunFacts& f, const BatchResult& r, const ShownSolution* s) {
    nlohmann::json j;
    j["model"] = f.shown_file;
    j["name"] = f.plan_name;
    j["plan"] = f.plan;
    j["scenario"] = f.scenario;
    j["master_plan_made_first"] = f.master_made_first;
    j["status"] = outcome_word(r.outcome);
    j["method"] = r.dual ? "dual" : "primal";
    j["iterations"] = r.iterations;
    if (!r.message.empty()) j["message"] = r.message;
    if (!f.home.empty()) j["home"] = f.home;
    if (s == nullptr) return j;
    j["objective"] = r.outcome == BatchOutcome::optimal ? nlohmann::json(r.end_state.objective_value) : nlohmann::json();
    if (r.outcome == BatchOutcome::infeasible) {
        nlohmann::json violated = nlohmann::json::array();
        for (const ShownMiss& m : s->misses) violated.push_back({{m.is_row ? "row" : "column", m.name}, {"amount", m.amount}});
        j["violated"] = violated;
    }
    nlohmann::json columns = nlohmann::json::array();
    for (const ShownColumn& c : s->columns)
        columns.push_back({{"name", c.name},
                           {"key", c.key},
                           {"value", c.given ? nlohmann::json(plain(c.value)) : nlohmann::json()},
                           {"reduced_cost", c.given ? nlohmann::json(plain(c.reduced_cost)) : nlohmann::json()},
                           {"status", c.status}});
    nlohmann::json rows = nlohmann::json::array();
    for (const ShownRow& row : s->rows)
        rows.push_back({{"name", row.name},
                        {"key", row.key},
                        {"slack", row.given ? nlohmann::json(plain(row.slack)) : nlohmann::json()},
                        {"dual", row.given ? nlohmann::json(plain(row.dual)) : nlohmann::json()}});
    j["columns"] = columns;
    j["rows"] = rows;
    return j;
}

// A stand-in model for the installation's environment: the plan's objective
// row and its sense, which vx install writes into VX-ENV.CON.
MpsModel environment_model(const std::string& objective, bool maximize) {
    MpsModel model;
    model.sense = maximize ? MpsSense::maximize : MpsSense::minimize;
    MpsRow row;
    row.name = objective;
    model.rows.push_back(row);
    model.objective = 0;
    return model;
}

}  // namespace

bool is_native_plan_file(const std::string& file) {
    // Without blocking: a pipe or a device is no plan (the model's reader
    // then refuses it as no file).
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const std::string head = model_file_head(fd, static_cast<size_t>(st.st_size));
    ::close(fd);
    return is_native_plan(head);
}

std::string model_file_head(int fd, size_t size) {
    std::string head(std::min<size_t>(PLAN_SNIFF_BYTES, size), '\0');
    size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    head.resize(got);
    return head;
}

int solve_native_plan(const NativeRun& q, nlohmann::json& json_out) {
    RunFacts facts;
    facts.scenario = q.scenario;
    facts.plan = q.plan != 0 ? q.plan : q.file.empty() ? 1 : plan_number_of(q.file);
    if (facts.plan <= 0) facts.plan = 1;
    facts.shown_file = q.file.empty() ? "plan " + std::to_string(facts.plan) : q.file;
    auto refuse = [&](const std::string& why) {
        std::fprintf(stderr, "vx solve: %s\n", why.c_str());
        json_out = {{"model", facts.shown_file}, {"status", "refused"}, {"error", why}};
        if (!q.json) std::printf("%s: REFUSED  %s\n", facts.shown_file.c_str(), why.c_str());
        return EXIT_USAGE;
    };

    // 1. The planner's files read and checked before anything is copied.
    std::string database_bytes, scenario_bytes, error;
    PlanNaming names;
    if (!q.file.empty()) {
        if (!read_plan_file(q.file, database_bytes, error)) return refuse(error);
        names.native = true;
        if (!read_native_plan(database_bytes, names.plan, error)) return refuse(at_file(q.file, error));
    }
    const bool given_scenario_file = !q.scenario_file.empty() || (!q.file.empty() && q.scenario > MASTER_SCENARIO);
    if (given_scenario_file) {
        const std::string file = !q.scenario_file.empty() ? q.scenario_file : scenario_file_beside(q.file, q.scenario);
        if (!read_plan_file(file, scenario_bytes, error))
            return refuse(error + " (the data file of scenario " + std::to_string(q.scenario) + ")");
        std::vector<PlanRecord> records;
        if (!read_data_records(scenario_bytes, 1, records, error) ||
            (names.native && !check_record_names(names.plan, records, error)))
            return refuse(at_file(file, error));
        if (scenario_bytes.empty()) scenario_bytes = "\r\n";  // an empty scenario: no records over the master plan
    }

    // 2. The installation.
    const bool fresh = q.home.empty();
    InstallationLock fresh_lock;
    const fs::path dir = fresh ? q.fresh_folder(fresh_lock) : fs::absolute(q.home);
    if (dir.empty()) return refuse("cannot make a folder for the installation");
    const auto finish = [&](int status) {
        if (fresh && !q.keep && !q.batch.stop_after_gen) {
            remove_run_folder(dir);
        } else if (fresh) {
            fresh_lock.release_and_forget();
        }
        return status;
    };
    // The environment's objective: the plan's own; of an installation's MPS
    // plan database the one the import of MPS models sets (its objective
    // row, the sense its OBJSENSE or --min, --max give).
    MpsModel environment = names.native ? environment_model(names.plan.objective, names.plan.maximize)
                                        : environment_model("OBJ", q.batch.sense == 2);
    if (q.file.empty()) {
        char own[16];
        std::snprintf(own, sizeof own, "P%04d.DBS", facts.plan);
        const std::string database = (dir / "C" / "VXDATA" / own).string();
        std::string text;
        NativePlan plan;
        MpsModel model;
        if (is_native_plan_file(database)) {
            if (read_plan_file(database, text, error) && read_native_plan(text, plan, error))
                environment = environment_model(plan.objective, plan.maximize);
        } else if (read_model_file(database, model, error)) {
            environment = std::move(model);
        }
    }
    BatchOptions install_options = q.batch;
    install_options.fresh_folder = fresh;
    if (!install_for_run(dir, environment, install_options, error)) {
        finish(0);
        return refuse(error);
    }

    // 3. The session's start: the files in, the scenario checked, the master plan's state.
    const SessionStart start = start_session(dir, facts.plan, q.scenario, database_bytes, scenario_bytes);
    if (start.status == STEP_REFUSED || start.status == STEP_FAILED) {
        finish(0);
        return refuse(start.status == STEP_REFUSED ? start.refusal
                                                   : "the installation's plan " + std::to_string(facts.plan) +
                                                         " cannot be read");
    }
    if (!names.native) {
        std::string text;
        if (read_plan_file(start.database, text, error) && is_native_plan(text) &&
            read_native_plan(text, names.plan, error))
            names.native = true;
    }
    facts.plan_name = names.native ? names.plan.name : std::string();

    // 4. The runs: the master plan first when it is missing or out of date.
    std::vector<int> scenarios;
    if (q.scenario > MASTER_SCENARIO && start.status == STEP_MASTER_TO_MAKE) scenarios.push_back(MASTER_SCENARIO);
    scenarios.push_back(q.scenario);
    facts.master_made_first = scenarios.size() > 1;
    BatchResult r;
    std::string chain_output;
    for (const int s : scenarios) {
        BatchOptions options = q.batch;
        const bool stop = q.batch.stop_after_gen && s == q.scenario;
        options.stop_after_gen = stop;
        const int plan = facts.plan;
        options.session_part = [plan, s, stop]() { session_part(plan, s, stop); };
        chain_output.clear();
        PlanImport none;
        r = run_chain(dir, none, options, chain_output);
        const bool current = take_outcome(dir, facts.plan, s, r, stop);
        if (s != q.scenario && !current) {
            // Without a master plan made from its data the scenario cannot run.
            r.message = "the master plan could not be made first (scenario 1: " + std::string(outcome_word(r.outcome)) +
                        (r.message.empty() ? "" : ", " + r.message) + ")";
            r.outcome = BatchOutcome::aborted;
            break;
        }
    }
    if (r.outcome == BatchOutcome::aborted && !chain_output.empty()) std::fputs(chain_output.c_str(), stderr);

    // 5. The outcome by the plan's names.
    if (!names.native) {
        std::ifstream in(dir / "C" / std::string(FILE_MODEL_NAMES), std::ios::binary);
        shown_names_from_text(std::string(std::istreambuf_iterator<char>(in), {}), names.shown);
    }
    const bool solved = r.outcome == BatchOutcome::optimal || r.outcome == BatchOutcome::infeasible;
    const ShownSolution shown = solved ? shown_solution(dir, names, r.end_state) : ShownSolution{};
    const bool keep = !fresh || q.keep || q.batch.stop_after_gen;
    facts.home = keep ? dir.string() : std::string();
    const int status = finish(outcome_status(r.outcome));
    if (q.json) json_out = report_json(facts, r, solved ? &shown : nullptr);
    else print_report(facts, r, solved ? &shown : nullptr);
    if (fresh && keep) std::fprintf(stderr, "vx solve: the installation of %s is kept in %s\n", facts.shown_file.c_str(), dir.c_str());
    reap_chain_process();
    return status;
}

}  // namespace vx
