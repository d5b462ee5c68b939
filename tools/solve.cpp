// vx solve MODEL... : MPS models solved by the suite's own programs in batch.
//
// Each model is read and imported as the session program would import it
// (a model that cannot be imported is refused with its line and reason, and
// no program runs), then VX-GEN, VX-OPT and VX-PS4 run headless in a fresh
// installation (or in DIR with --home), and the outcome, the objective and
// the values are printed with the model's own names. Several models are
// solved one after another, each with its own outcome line.
//
// One run per installation: DIR of --home is locked for the whole run
// (platform/lock.h); a second run is refused at once with exit status 3 and
// a line naming the holder, or waits for it with --wait.
//
// Exit status: 0 optimal (or generated, with --stop-after gen), 10
// infeasible (the import's own findings too), 20 unbounded, 30 aborted or too
// large for the system (the message is printed; no program runs for a model
// the import finds too large), 2 bad usage or a model that cannot be read.
// With several models, the status of the first one that did not end optimal.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/lock.h"
#include "platform/phase_clock.h"
#include "tools/batch_run.h"
#include "models/model_file.h"
#include "models/native_plan.h"
#include "tools/native_run.h"
#include "tools/commands.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

constexpr const char* SOLVE_USAGE =
    "usage: vx solve MODEL... [--min|--max] [--dual] [--ranges] [--trace N] [--home DIR] [--keep] [--json]\n"
    "                [--stop-after gen] [--time-limit SECONDS] [--wait] [--start slack|artificial]\n"
    "                [--chain process|exec]\n"
    "  MODEL            an MPS model, fixed or free form, .gz too, an LP-format model (.lp), or a plan of the system's own\n"
    "                   (VORTALINE PLAN): plan N of the installation when named Pnnnn.DBS, else plan 1\n"
    "  --plan N         the installation's own plan N (with --home, instead of MODEL)\n"
    "  --scenario K     of a plan of the system's own: scenario K (2 to 99) over its master plan\n"
    "                   (default 1, the master plan); its file Pnnnn-KK.DTA beside the plan\n"
    "  --scenario-file F  scenario K's data records from F\n"
    "  --min, --max     the sense of a model without OBJSENSE (default --min)\n"
    "  --dual           the dual method instead of the primal one\n"
    "  --ranges         the sensitivity ranges of the basis found: costs and right-hand sides\n"
    "  --trace N        the optimizer's trace options (0 to 7) into VX.SC3\n"
    "  --home DIR       run in the installation DIR (made when missing) and keep it\n"
    "  --keep           keep the fresh installation; its folder is named on standard error\n"
    "  --json           the outcome as JSON: one object per model (an array for several)\n"
    "  --stop-after gen only generate: the tableau (VX.MAT) and its report (VX.SC4) stay\n"
    "  --time-limit S   after S seconds (default 600) the run gets the operator's abort\n"
    "  --wait           wait for another run that holds the installation (default: refused at once)\n"
    "  --chain C        process (default): the programs run as calls in the chain's one process;\n"
    "                   exec: each program is started in place of the one before\n"
    "  --start S        slack (default): a <= row with a limit of 0 or more starts on its slack;\n"
    "                   artificial: every such row starts on an artificial column, as the suite does\n"
    "exit status: 0 optimal, 3 the installation is in use by another run, 10 infeasible, 20 unbounded,\n"
    "             30 aborted or too large for the system,\n"
    "             2 bad usage or a model that cannot be read (several models: the first that was not optimal)\n";

// An infeasible outcome whose last plan meets every row in the model's own
// numbers: the rows meet only beyond the digits of a single.
constexpr const char* INFEASIBLE_ONLY_AS_SINGLES =
    "the last plan tried meets every row in the model's own numbers, not in the system's single-precision data: "
    "the model's answer depends on digits beyond those of a single";

struct SolveArgs {
    std::vector<std::string> models;
    BatchOptions batch;
    std::string home;
    bool keep = false;
    bool json = false;
    bool wait = false;  // --wait: wait for the run that holds the installation
    int plan = 0;       // --plan N: the installation's own plan (native_run.h)
    int scenario = 1;   // --scenario K of a plan of the system's own
    std::string scenario_file;  // --scenario-file F
};

int usage_error(const std::string& what) {
    std::cerr << "vx solve: " << what << "\n" << SOLVE_USAGE;
    return EXIT_USAGE;
}

bool parse_args(const Args& args, SolveArgs& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--min") out.batch.sense = 1;
        else if (a == "--max") out.batch.sense = 2;
        else if (a == "--dual") out.batch.dual = true;
        else if (a == "--ranges") out.batch.ranges = true;
        else if (a == "--keep") out.keep = true;
        else if (a == "--json") out.json = true;
        else if (a == "--wait") out.wait = true;
        else if (a == "--trace") {
            char* end = nullptr;
            if (!value(v)) return error = "--trace needs a number", false;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (*end != '\0' || n < 0 || n > 7) return error = "--trace takes 0 to 7, not " + v, false;
            out.batch.trace_flags = static_cast<int>(n);
        } else if (a == "--home") {
            if (!value(out.home) || out.home.empty()) return error = "--home needs a folder", false;
        } else if (a == "--plan" || a == "--scenario") {
            char* end = nullptr;
            const bool plan = a == "--plan";
            if (!value(v)) return error = a + " needs a number", false;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (*end != '\0' || n < 1 || n > (plan ? 9999 : 99))
                return error = a + (plan ? " takes 1 to 9999, not " : " takes 1 to 99, not ") + v, false;
            (plan ? out.plan : out.scenario) = static_cast<int>(n);
        } else if (a == "--scenario-file") {
            if (!value(out.scenario_file) || out.scenario_file.empty()) return error = "--scenario-file needs a file", false;
        } else if (a == "--stop-after") {
            if (!value(v) || v != "gen") return error = "--stop-after takes gen", false;
            out.batch.stop_after_gen = true;
        } else if (a == "--chain") {
            if (!value(v) || (v != "process" && v != "exec")) return error = "--chain takes process or exec", false;
            out.batch.chain_in_process = v == "process";
        } else if (a == "--start") {
            if (!value(v) || (v != "slack" && v != "artificial")) return error = "--start takes slack or artificial", false;
            out.batch.slack_start = v == "slack";
        } else if (a == "--time-limit") {
            char* end = nullptr;
            if (!value(v)) return error = "--time-limit needs seconds", false;
            const double s = std::strtod(v.c_str(), &end);
            if (*end != '\0' || !(s > 0) || !std::isfinite(s)) return error = "--time-limit takes seconds above 0, not " + v, false;
            out.batch.time_limit = s;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return error = "unknown option " + a, false;
        } else {
            out.models.push_back(a);
        }
    }
    if (out.plan != 0 && (out.home.empty() || !out.models.empty()))
        return error = "--plan N solves the plan of the installation of --home DIR, without a MODEL", false;
    if (!out.scenario_file.empty() && out.scenario == 1) return error = "--scenario-file needs --scenario K (2 to 99)", false;
    if (out.models.empty() && out.plan == 0) return error = "no model given", false;
    out.batch.whole_installation = !out.home.empty();
    // The tableau report is for a planner who looks at the installation
    // afterwards; a fresh folder that goes at the end is looked at by nobody.
    out.batch.tableau_report = !out.home.empty() || out.keep || out.batch.stop_after_gen;
    return true;
}

const char* status_word(ColumnStatus s) {
    switch (s) {
        case ColumnStatus::basic: return "basic";
        case ColumnStatus::at_lower: return "lower";
        case ColumnStatus::at_upper: return "upper";
        case ColumnStatus::free: break;
    }
    return "free";
}

// A range's end as the report shows it: the number, or -inf / +inf.
std::string range_number(double v) {
    if (std::isinf(v)) return v < 0 ? "-inf" : "+inf";
    return report_number(v);
}

const char* range_name(const std::string& name) { return name.empty() ? "-" : name.c_str(); }

// The sensitivity section of --ranges: for every column its cost's interval
// and the column entering at each end, for every row the interval of the
// limit it is held at and the variable leaving at each end, all for the
// basis the optimizer ended with.
void print_ranges(const PlanImport& plan, const BatchResult& r) {
    if (!r.ranges_known) {
        if (!r.ranges_reason.empty() && r.outcome == BatchOutcome::optimal)
            std::printf("  sensitivity ranges: not known, %s\n\n", r.ranges_reason.c_str());
        return;
    }
    const MpsModel& m = plan.model;
    std::printf("  sensitivity ranges of the basis found%s\n", r.ranges.degenerate
                    ? " (DEGENERATE: a basic variable stands at a bound; another optimal basis may give other ranges)"
                    : "");
    std::printf("\n  %-16s %16s %16s %16s  %-16s %s\n", "column", "cost", "lower", "upper", "enters at lower",
                "enters at upper");
    for (size_t k = 0; k < m.columns.size(); ++k) {
        const ModelRange& c = r.ranges.columns[k];
        std::printf("  %-16s %16s %16s %16s  %-16s %s\n", m.columns[k].name.c_str(), report_number(c.value).c_str(),
                    range_number(c.lower.limit).c_str(), range_number(c.upper.limit).c_str(),
                    range_name(c.lower.variable), range_name(c.upper.variable));
    }
    std::printf("\n  %-16s %16s %16s %16s %16s  %-16s %s\n", "row", "rhs", "lower", "upper", "dual",
                "leaves at lower", "leaves at upper");
    for (size_t i = 0; i < m.rows.size(); ++i) {
        const ModelRange& w = r.ranges.rows[i];
        if (static_cast<int>(i) == m.objective || !w.known) continue;
        std::printf("  %-16s %16s %16s %16s %16s  %-16s %s\n", m.rows[i].name.c_str(), report_number(w.value).c_str(),
                    range_number(w.lower.limit).c_str(), range_number(w.upper.limit).c_str(), report_number(w.dual).c_str(),
                    range_name(w.lower.variable), range_name(w.upper.variable));
    }
    std::printf("\n");
}

// --ranges in JSON: cost_range and cost_range_limits on every column,
// rhs_range and rhs_range_limits (and the row's status) on every row, null
// for an end without limit or without a variable.
void add_ranges_json(nlohmann::json& j, const PlanImport& plan, const BatchResult& r) {
    if (!r.ranges_known) {
        if (!r.ranges_reason.empty()) j["ranges_note"] = r.ranges_reason;
        return;
    }
    auto end = [](double v) { return std::isinf(v) ? nlohmann::json() : nlohmann::json(v); };
    auto limit = [](const std::string& name) { return name.empty() ? nlohmann::json() : nlohmann::json(name); };
    const MpsModel& m = plan.model;
    j["ranges_degenerate"] = r.ranges.degenerate;
    for (size_t k = 0; k < m.columns.size(); ++k) {
        const ModelRange& c = r.ranges.columns[k];
        nlohmann::json& col = j["columns"][k];
        col["cost_range"] = {end(c.lower.limit), end(c.upper.limit)};
        col["cost_range_limits"] = {limit(c.lower.variable), limit(c.upper.variable)};
        col["cost_range_objective"] = {end(c.lower.objective), end(c.upper.objective)};
    }
    size_t at = 0;
    for (size_t i = 0; i < m.rows.size(); ++i) {
        if (static_cast<int>(i) == m.objective) continue;
        const ModelRange& w = r.ranges.rows[i];
        nlohmann::json& row = j["rows"][at++];
        row["status"] = status_word(r.ranges.row_status[i]);
        if (!w.known) {
            row["rhs_range"] = {nullptr, nullptr};
            row["rhs_range_limits"] = {nullptr, nullptr};
            continue;
        }
        row["rhs"] = w.value;
        row["rhs_range"] = {end(w.lower.limit), end(w.upper.limit)};
        row["rhs_range_limits"] = {limit(w.lower.variable), limit(w.upper.variable)};
        row["rhs_range_objective"] = {end(w.lower.objective), end(w.upper.objective)};
    }
}

// The readable report: the outcome line, then the columns and the rows.
void print_report(const std::string& file, const PlanImport& plan, const BatchResult& r, const std::string& home) {
    std::printf("%s: %s", file.c_str(), upper_word(outcome_word(r.outcome)).c_str());
    if (r.outcome == BatchOutcome::optimal) {
        std::printf("  objective %s  iterations %d  method %s\n", report_number(r.solution.objective).c_str(), r.iterations,
                    r.dual ? "dual" : "primal");
    } else if (r.outcome == BatchOutcome::infeasible) {
        // no objective: there is no plan to value
        std::printf("  iterations %d  method %s\n", r.iterations, r.dual ? "dual" : "primal");
        if (!r.shortfalls.empty()) std::printf("\n  no plan meets every row; the last plan tried misses:\n");
        for (const ModelShortfall& s : r.shortfalls)
            std::printf("  %-6s %-16s by %s\n", s.is_row ? "row" : "column", s.name.c_str(), report_number(s.amount).c_str());
        if (r.solution_known && r.shortfalls.empty()) std::printf("\n  %s\n", INFEASIBLE_ONLY_AS_SINGLES);
    } else if (r.outcome == BatchOutcome::generated) {
        std::printf("  tableau and report in %s\n", home.c_str());
    } else {
        std::printf("  %s\n", r.message.c_str());
    }
    if (!r.solution_known) return;
    const MpsModel& m = plan.model;
    std::printf("\n  %-16s %16s %16s  %s\n", "column", "value", "reduced cost", "status");
    for (size_t j = 0; j < m.columns.size(); ++j) {
        const ColumnResult& c = r.solution.columns[j];
        std::printf("  %-16s %16s %16s  %s\n", m.columns[j].name.c_str(), report_number(c.value).c_str(),
                    report_number(c.reduced_cost).c_str(), status_word(c.status));
    }
    std::printf("\n  %-16s %16s %16s %16s\n", "row", "activity", "slack", "dual");
    for (size_t i = 0; i < m.rows.size(); ++i) {
        if (static_cast<int>(i) == m.objective) continue;
        const RowResult& row = r.solution.rows[i];
        std::printf("  %-16s %16s %16s %16s\n", m.rows[i].name.c_str(), report_number(row.activity).c_str(),
                    report_number(row.slack).c_str(), report_number(row.dual).c_str());
    }
    std::printf("\n");
    print_ranges(plan, r);
}

nlohmann::json result_json(const std::string& file, const PlanImport& plan, const BatchResult& r,
                           const std::string& home) {
    nlohmann::json j;
    j["model"] = file;
    j["name"] = plan.model.name;
    j["status"] = outcome_word(r.outcome);
    j["outcome"] = outcome_word(r.outcome);
    j["method"] = r.dual ? "dual" : "primal";
    j["iterations"] = r.iterations;
    if (!r.message.empty()) j["message"] = r.message;
    if (!home.empty()) j["home"] = home;
    if (!r.solution_known) return j;
    j["objective"] = r.outcome == BatchOutcome::optimal ? nlohmann::json(r.solution.objective) : nlohmann::json();
    if (r.outcome == BatchOutcome::infeasible) {
        nlohmann::json violated = nlohmann::json::array();
        for (const ModelShortfall& s : r.shortfalls) violated.push_back({{s.is_row ? "row" : "column", s.name}, {"amount", s.amount}});
        j["violated"] = violated;
        if (r.shortfalls.empty()) j["note"] = INFEASIBLE_ONLY_AS_SINGLES;
    }
    const MpsModel& m = plan.model;
    nlohmann::json columns = nlohmann::json::array();
    for (size_t k = 0; k < m.columns.size(); ++k) {
        const ColumnResult& c = r.solution.columns[k];
        columns.push_back({{"name", m.columns[k].name},
                           {"value", c.value},
                           {"reduced_cost", c.reduced_cost},
                           {"status", status_word(c.status)}});
    }
    nlohmann::json rows = nlohmann::json::array();
    for (size_t i = 0; i < m.rows.size(); ++i) {
        if (static_cast<int>(i) == m.objective) continue;
        const RowResult& row = r.solution.rows[i];
        rows.push_back({{"name", m.rows[i].name}, {"activity", row.activity}, {"slack", row.slack}, {"dual", row.dual}});
    }
    j["columns"] = columns;
    j["rows"] = rows;
    add_ranges_json(j, plan, r);
    return j;
}

}  // namespace

namespace {

// A model file opened once: vx solve tells its form by its first bytes (a
// plan of the system's own goes the session's way), and the reader then
// takes those bytes and the rest from the same open file, as a reader of
// its own would have read them.
class ModelFile {
public:
    explicit ModelFile(const std::string& file) : file_(file) {
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) {
            error_ = file + ": cannot be read";
            return;
        }
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            error_ = file + ": is not a file";
            return;
        }
        size_ = static_cast<size_t>(st.st_size);
    }
    ModelFile(const ModelFile&) = delete;
    ModelFile& operator=(const ModelFile&) = delete;
    ~ModelFile() { close(); }

    // True when the file is a plan of the system's own (native_run.h).
    bool native_plan() {
        if (fd_ < 0) return false;
        take_head();
        return is_native_plan(head_);
    }

    // Reads the model, as read_model_file does.
    bool read(MpsModel& model, std::string& error, bool* too_large) {
        if (fd_ < 0) {
            error = error_;
            return false;
        }
        // Read as it arrives: the reader takes a line at a time and stops
        // at the first bad one, so a large file is never held whole. The
        // bytes the form was told by come first, as the file's first read.
        const MpsSource from_file = [this](char* buffer, size_t size) -> long {
            if (head_at_ < head_.size()) {
                const size_t n = std::min(size, head_.size() - head_at_);
                std::memcpy(buffer, head_.data() + head_at_, n);
                head_at_ += n;
                return static_cast<long>(n);
            }
            for (;;) {
                const ssize_t n = ::read(fd_, buffer, size);
                if (n >= 0) return static_cast<long>(n);
                if (errno != EINTR) return -1;
            }
        };
        MpsError e;
        // MPS, LP or a plan of the system's own, by the file's first lines (model_file.h).
        const bool read = read_model_source(from_file, file_, model, e);
        close();
        if (!read) {
            error = e.text();
            if (too_large != nullptr) *too_large = e.beyond_limit;
            return false;
        }
        // What the reader passed over (a range on a free row), for the planner to see.
        for (const std::string& warning : model.warnings) std::fprintf(stderr, "%s\n", warning.c_str());
        return true;
    }

    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    void take_head() {
        if (head_taken_) return;
        head_taken_ = true;
        head_ = model_file_head(fd_, size_);
    }

    std::string file_;
    int fd_ = -1;
    size_t size_ = 0;
    std::string error_;
    std::string head_;
    size_t head_at_ = 0;
    bool head_taken_ = false;
};

}  // namespace

bool read_model_file(const std::string& file, MpsModel& model, std::string& error, bool* too_large) {
    ModelFile model_file(file);
    return model_file.read(model, error, too_large);
}

namespace {

// A run's own folder: under TMPDIR when it is set, else in the memory file
// system /dev/shm when the machine has one (a run creates some twenty files;
// on a disk file system their creation is most of the run's time), else /tmp.
constexpr const char* FRESH_FOLDER_PREFIX = "vx-solve-";

fs::path fresh_folder_base() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "";
    std::error_code ec;
    if (base.empty()) base = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
    return base;
}

// A fresh folder, locked by this run at once (lock.h): the folder of a run
// that is killed is known by its lock file that nobody holds, and removed at
// the next start of vx solve.
fs::path fresh_folder(InstallationLock& lock) {
    std::string pattern = (fresh_folder_base() / (std::string(FRESH_FOLDER_PREFIX) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return {};
    std::string why;
    if (lock.take(pattern, "vx solve", false, why) != InstallationLock::Take::held) {
        std::error_code ec;
        fs::remove_all(pattern, ec);
        return {};
    }
    lock.hand_on();  // the chain's programs hold it through vx
    return pattern;
}

// A plan of the system's own (`file`), or the installation's plan --plan N
// (`file` empty), solved as the session solves it.
int solve_native(const std::string& file, const SolveArgs& a, nlohmann::json& json_out) {
    NativeRun q;
    q.file = file;
    q.plan = a.plan;
    q.scenario = a.scenario;
    q.scenario_file = a.scenario_file;
    q.home = a.home;
    q.keep = a.keep;
    q.json = a.json;
    q.batch = a.batch;
    q.fresh_folder = [](InstallationLock& lock) { return fresh_folder(lock); };
    return solve_native_plan(q, json_out);
}

// The outcome words of a run that did not get as far as the chain.
constexpr const char* REFUSED_BUSY = "busy";              // another run holds the installation
constexpr const char* REFUSED_UNREADABLE = "unreadable";  // the model cannot be read or imported
constexpr const char* REFUSED_USAGE = "usage";            // bad usage: nothing was run
constexpr const char* REFUSED_FAILED = "failed";          // the installation cannot be made or locked

// The answer of --json for a model that was refused: its outcome word and
// the message that standard error shows ("error" too, as before).
nlohmann::json refusal_json(const std::string& model, const char* outcome, const std::string& message) {
    return {{"model", model.empty() ? nlohmann::json() : nlohmann::json(model)},
            {"status", "refused"},
            {"outcome", outcome},
            {"message", message},
            {"error", message}};
}

// The refusal of every model named (none: one answer without a model), as
// --json prints outcomes: one object, or an array for several.
void print_refusals(const std::vector<std::string>& models, const char* outcome, const std::string& message) {
    nlohmann::json all = nlohmann::json::array();
    for (const std::string& m : models) all.push_back(refusal_json(m, outcome, message));
    if (models.empty()) all.push_back(refusal_json({}, outcome, message));
    std::cout << (all.size() == 1 ? all[0] : all).dump(2) << "\n";
}

// One model: imported, run, reported. Returns its exit status.
int solve_one(const std::string& file, const SolveArgs& a, nlohmann::json& json_out) {
    // The form of the model: a plan of the system's own goes the session's way.
    ModelFile model_file(file);
    if (model_file.native_plan()) {
        model_file.close();  // the session's way reads the plan itself
        return solve_native(file, a, json_out);
    }
    if (a.scenario != 1) {
        json_out = {{"model", file}, {"status", "refused"}, {"error", "--scenario is for plans of the system's own"}};
        std::cerr << "vx solve: " << file << ": --scenario is for plans of the system's own (VORTALINE PLAN)\n";
        return EXIT_USAGE;
    }
    MpsModel model;
    std::string error;
    PlanImport plan;
    // A model the system cannot hold is aborted as a run that overflows
    // is; an infeasibility the import finds is the infeasible outcome,
    // without an objective; anything else is refused as bad input. `why` is
    // the whole message (standard error, the REFUSED line); `outcome`, when
    // given, the message of an outcome line, which names the file itself.
    ImportOutcome found;
    // The outcome word of a refusal: the model cannot be read (or imported),
    // or the run's installation cannot be made.
    const char* refused_as = REFUSED_UNREADABLE;
    auto refuse = [&](const std::string& why, ImportRefusal kind = ImportRefusal::bad_model, std::string outcome = {}) {
        if (outcome.empty()) outcome = why;
        if (kind == ImportRefusal::infeasible) {
            nlohmann::json violated = nlohmann::json::array();
            for (const ImportViolation& v : found.violated)
                violated.push_back({{v.is_row ? "row" : "column", v.name}, {"amount", v.amount}});
            json_out = {{"model", file},      {"name", model.name},   {"status", "infeasible"}, {"outcome", "infeasible"},
                        {"message", outcome}, {"objective", nullptr}, {"violated", violated}};
            if (!a.json) std::printf("%s: INFEASIBLE  %s\n", file.c_str(), outcome.c_str());
            return EXIT_INFEASIBLE;
        }
        std::cerr << "vx solve: " << why << "\n";
        if (kind == ImportRefusal::too_large) {
            json_out = {{"model", file}, {"name", model.name}, {"status", "aborted"}, {"outcome", "aborted"},
                        {"message", outcome}};
            if (!a.json) std::printf("%s: ABORTED  %s\n", file.c_str(), outcome.c_str());
            return EXIT_ABORTED;
        }
        json_out = refusal_json(file, refused_as, why);
        if (!a.json) std::printf("%s: REFUSED  %s\n", file.c_str(), why.c_str());
        return EXIT_USAGE;
    };
    bool too_many_names = false;
    if (!model_file.read(model, error, &too_many_names))
        return refuse(error, too_many_names ? ImportRefusal::too_large : ImportRefusal::bad_model);
    phase_mark("read");
    if (!plan_import_translate(model, settings_for_run(model, a.batch, a.home), plan, error, found))
        return refuse(file + ": " + error, found.refusal, error);
    phase_mark("import");

    const bool fresh = a.home.empty();
    InstallationLock fresh_lock;  // a fresh folder's own; --home is locked for the whole vx solve
    const fs::path dir = fresh ? fresh_folder(fresh_lock) : fs::absolute(a.home);
    refused_as = REFUSED_FAILED;
    if (dir.empty()) return refuse("cannot make a folder for the installation");
    BatchOptions options = a.batch;
    options.fresh_folder = fresh;  // one chain runs in it, just after its installation
    std::string reason;
    if (!install_for_run(dir, model, options, reason)) {
        if (fresh) remove_run_folder(dir);
        return refuse(reason);
    }
    phase_mark("install");
    std::string chain_output;
    const BatchResult r = run_chain(dir, plan, options, chain_output);
    phase_mark("chain");
    if (r.outcome == BatchOutcome::aborted && !chain_output.empty()) std::cerr << chain_output;
    const bool keep = !fresh || a.keep || a.batch.stop_after_gen;
    // The run's folder goes before anything is printed: a reader that stops
    // early (vx solve ... | head) leaves nothing behind.
    if (!keep) {
        remove_run_folder(dir);
    } else if (fresh) {
        fresh_lock.release_and_forget();  // a kept folder is no abandoned one
    }
    phase_mark("cleanup");
    const std::string shown_home = keep ? dir.string() : std::string();
    if (a.json) json_out = result_json(file, plan, r, shown_home);
    else print_report(file, plan, r, dir.string());
    if (fresh && keep) std::cerr << "vx solve: the installation of " << file << " is kept in " << dir.string() << "\n";
    std::fflush(stdout);
    phase_mark("report");
    reap_chain_process();
    return outcome_status(r.outcome);
}

}  // namespace

const char* solve_usage() { return SOLVE_USAGE; }

int vx_solve(const Args& args) {
    // A closed standard output (a reader that stopped) is a failed write,
    // not the end of vx: the runs still end and clean up.
    std::signal(SIGPIPE, SIG_IGN);
    SolveArgs a;
    std::string error;
    if (!parse_args(args, a, error)) {
        // A caller that asked for JSON gets its answer even so.
        if (std::find(args.begin(), args.end(), "--json") != args.end()) print_refusals(a.models, REFUSED_USAGE, error);
        return usage_error(error);
    }
    // One run per installation: DIR of --home is held from before the first
    // model's install to after the last one's outcome.
    InstallationLock home_lock;
    if (!a.home.empty()) {
        std::error_code ec;
        fs::create_directories(a.home, ec);  // the installation is made in it
        std::string refusal;
        if (const int refused = lock_installation(a.home, "vx solve", a.wait, home_lock, &refusal); refused != 0) {
            if (a.json) print_refusals(a.models, refused == EXIT_BUSY ? REFUSED_BUSY : REFUSED_FAILED, refusal);
            return refused;
        }
    } else {
        remove_abandoned_run_folders(fresh_folder_base(), FRESH_FOLDER_PREFIX);
    }
    int status = EXIT_OPTIMAL;
    nlohmann::json all = nlohmann::json::array();
    if (a.plan != 0) {
        nlohmann::json one;
        status = solve_native({}, a, one);
        all.push_back(one);
    }
    for (const std::string& file : a.models) {
        nlohmann::json one;
        const int s = solve_one(file, a, one);
        if (status == EXIT_OPTIMAL) status = s;
        all.push_back(one);
        std::fflush(stdout);
    }
    if (a.json) std::cout << (all.size() == 1 ? all[0] : all).dump(2) << "\n";
    return status;
}

}  // namespace vx
