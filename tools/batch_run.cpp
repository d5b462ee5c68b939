#include "tools/batch_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "common/file_set.h"
#include "common/handoff.h"
#include "common/host_settings.h"
#include "common/numforms.h"
#include "common/program.h"
#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/phase_clock.h"
#include "platform/process.h"
#include "platform/sector.h"
#include "screen/request_block.h"
#include "screen/screen.h"
#include "screen/service_state.h"
#include "tools/chain_in_process.h"
#include "tools/commands.h"
#include "tools/dump.h"
#include "tools/install.h"
#include "tools/install_service.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

// The plan of a batch run: P9999, so that in a planner's installation (--home)
// a run never writes over the master plan files of the planner's own plans.
constexpr int16_t BATCH_PLAN = 9999;
constexpr int16_t MASTER_SCENARIO = 1;
constexpr int16_t SESSION_MODE_BATCH = 1; // an application session: the generator goes on to the optimizer
constexpr int16_t SESSION_MODE_UTILITY = 0;
constexpr int OPTION_BITS_RUN = 12;       // 8 = raw-solution heading, 4 = tableau report
constexpr int OPTION_BIT_TABLEAU_REPORT = 4;
constexpr int ABORT_MESSAGE_ROW = 14;     // row of the abort box's message on screen 1's second page
constexpr const char* DEFAULT_OBJECTIVE_NAME = "OBJ";
constexpr const char* UNBOUNDED_MARK = "problem UNBOUNDED";
constexpr int CHILD_FAILED = 111;         // exit status of a child that could not start the chain
constexpr double ABORT_GRACE = 10;        // seconds the chain has for the operator's abort after the time limit

// A file of the run's installation; a file that is missing, no regular file
// or cannot be read gives none.
std::vector<uint8_t> read_bytes_file(const fs::path& path) {
    // A file that is not there is the usual case (a fresh installation's
    // service drive): told without the exception, whose first throw in a
    // program sorts the whole unwind table (about 1.7 ms).
    // One open, then the file up to the size it has then (as read_host_file
    // reads it); without blocking, so a pipe or a device in its place is
    // told by its kind and never read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // what was read by then, as read_host_file gives it
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

std::string read_text_file(const fs::path& path) {
    const std::vector<uint8_t> bytes = read_bytes_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// The service figures of the installation in DIR (its drive C:'s
// VXSVC.IMG: sector 0, then the check byte FDh of the allocation table),
// each within what vx install writes; the figures of a fresh installation
// where DIR holds no service drive.
ServiceImageOptions service_figures_of(const fs::path& dir) {
    ServiceImageOptions figures;
    const std::vector<uint8_t> image = read_bytes_file(dir / "C" / SERVICE_IMAGE_NAME);
    if (image.size() <= rb::CHECK_BYTE || image[rb::CHECK_BYTE] != SERVICE_CHECK_BYTE) return figures;
    const uint8_t* p = image.data();
    auto take = [](int value, int low, int high, int& figure) {
        if (value >= low && value <= high) figure = value;
    };
    figures.monochrome = get_word(p, rb::BASE_VIDEO_SEGMENT) == MONO_VIDEO_SEGMENT;
    take(get_word(p, rb::SCREEN_COUNT), 1, MAX_SCREENS, figures.screen_count);
    take(get_word(p, rb::CAPACITY), 1, 32767, figures.capacity);
    figures.coprocessor = p[rb::COPROCESSOR] == 1 ? 1 : 0;
    take(get_word(p, rb::WORKING_MEMORY_SIZE), 2, 4095, figures.working_memory);
    return figures;
}

int objective_mode_for(const MpsModel& model, const BatchOptions& o) {
    // The model's OBJSENSE is applied by the import; here the flags decide.
    const bool maximize = model.sense == MpsSense::unset ? o.sense == 2 : model.sense == MpsSense::maximize;
    return (maximize ? 0 : 1) + (o.dual ? 2 : 0);
}

// The abort message on screen 1's second page, as the box shows it (the
// highlight toggles are attributes there, not bytes).
std::string abort_box_message(const fs::path& dir) {
    const std::vector<uint8_t> bytes = read_bytes_file(dir / "C" / "VXSCREEN.DAT");
    ServiceState state;
    if (bytes.empty() || !decode_service_state(bytes, state)) return {};
    std::string row = page_row_text(state.pages[SECOND_PAGE], ABORT_MESSAGE_ROW);
    for (char& c : row)
        if (static_cast<unsigned char>(c) == 0xBA) c = ' ';  // the box's sides
    const size_t a = row.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    const size_t b = row.find_last_not_of(' ');
    return cp437_to_utf8(row.substr(a, b - a + 1));
}

// The chain's process at its exit, once the last program has ended (and
// closed every file of the system): its output flushed, and the pipe to vx
// let go at once. The kernel's teardown of the process that follows (its
// memory, most of the time of an exit) then runs while vx goes on reading
// the outcome. A file still open here is closed by the exit itself, after
// this: vx then sees the end only when the process is gone, as ever.
void let_go_of_output_at_exit() {
    if (open_file_count() != 0) return;
    std::fflush(nullptr);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0) return;
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    close(null_fd);
}

// The chain's process of the last run, when its pipe ended before the
// process itself: collected by reap_chain_process().
pid_t g_chain_to_reap = -1;

// The child: the session's part, then the generator in its place.
// The chain ends with vx: the kernel kills it when vx is gone however vx
// ended (kill -9 too), since a chain left running would go on writing the
// installation that vx no longer holds. The signal stays set across the
// chain's execs; a vx that was gone before it was set is seen as a new parent.
[[noreturn]] void start_chain_in_child(const fs::path& dir, const PlanImport& plan, const BatchOptions& options,
                                       int output_fd, pid_t vx_process) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != vx_process) _exit(CHILD_FAILED);
    setpgid(0, 0);
    dup2(output_fd, STDOUT_FILENO);
    dup2(output_fd, STDERR_FILENO);
    close(output_fd);
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
    // The chain's start of the simplex, over the installation's own setting.
    ::setenv(START_VARIABLE, options.slack_start ? "slack" : "artificial", 1);
    if (options.ranges) ::setenv(RANGES_VARIABLE, "on", 1);
    // Programs that run in this process end it with exit (an exec leaves
    // this behind).
    std::atexit(let_go_of_output_at_exit);
    try {
        if (options.session_part) {
            prepare_dispatcher_record(dir);
            options.session_part();
        } else {
            prepare_session_record(dir, plan, options);
        }
        phase_mark("session");
        if (options.chain_in_process) run_chain_programs_in_process();
        start_program(PROGRAM_GEN);
    } catch (const RuntimeError& e) {
        std::fprintf(stderr, "vx solve: the chain could not start: %s\n", describe_error(e.number, e.detail).c_str());
    }
    std::fflush(stderr);
    _exit(CHILD_FAILED);
}

// An interrupt of vx itself (Ctrl-C, SIGTERM, SIGHUP) while a chain runs:
// the chain runs in its own process group, so vx hands it on as the
// operator's abort and then cleans up as after the time limit.
volatile std::sig_atomic_t g_interrupted = 0;

void on_interrupt(int) { g_interrupted = 1; }

// Waits for the chain, collecting its output. At the time limit (or at an
// interrupt of vx) the chain gets an interrupt, which VX-GEN and VX-OPT take
// at their next check point as the operator's abort (F10): the abort box,
// the hand-over, the end of the chain. A chain that has not ended
// ABORT_GRACE seconds later is killed with its process group. True when it
// ended within the limit without an interrupt.
bool wait_for_chain(pid_t child, int fd, double limit, std::string& output) {
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::duration<double>(limit);
    bool open_fd = true;
    bool in_time = true;
    bool killed = false;
    while (open_fd) {
        if (g_interrupted != 0 && in_time) deadline = clock::now();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        if (left.count() <= 0) {
            if (in_time) {
                in_time = false;
                kill(-child, SIGINT);
                deadline = clock::now() + std::chrono::duration<double>(ABORT_GRACE);
                continue;
            }
            kill(-child, SIGKILL);
            killed = true;
            break;
        }
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        char buf[4096];
        const ssize_t got = read(fd, buf, sizeof buf);
        if (got > 0) output.append(buf, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR) open_fd = false;
    }
    close(fd);
    // The chain's process is collected now when it is gone, else later
    // (reap_chain_process): an in-process chain lets go of its output before
    // the kernel has taken the process down (let_go_of_output_at_exit).
    int status = 0;
    pid_t got = 0;
    while ((got = waitpid(child, &status, killed ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (got == 0) g_chain_to_reap = child;
    // Programs the chain's last program may have left running in its group.
    if (!killed) kill(-child, SIGKILL);
    return in_time;
}

// The names an abort message shows between < and > (the system's key names
// of columns, its names of rows) turned into the model's own.
std::string with_model_names(const PlanImport& plan, std::string message) {
    std::unordered_map<std::string, std::string> shown;
    for (const PlanColumn& c : plan.columns)
        shown.emplace(c.key_name, plan.model.columns[static_cast<size_t>(c.model_column)].name);
    for (const PlanRow& r : plan.rows) shown.emplace(r.name, plan.model.rows[static_cast<size_t>(r.model_row)].name);
    size_t at = 0;
    while ((at = message.find('<', at)) != std::string::npos) {
        const size_t end = message.find('>', at + 1);
        if (end == std::string::npos) break;
        const std::string name = message.substr(at + 1, end - at - 1);
        auto it = shown.find(name);
        if (it != shown.end()) {
            message.replace(at + 1, end - at - 1, it->second);
        } else if (name.size() > 2 && (name.rfind("s.", 0) == 0 || name.rfind("a.", 0) == 0) &&
                   (it = shown.find(name.substr(2))) != shown.end()) {
            // a row's slack or artificial column: its row by the model's name
            message.replace(at + 3, end - at - 3, it->second);
        }
        at = message.find('>', at + 1) + 1;
    }
    return message;
}

void read_solution(const fs::path& dir, const PlanImport& plan, const RunState& after, bool ranges,
                   BatchResult& result) {
    SolutionRecords records;
    std::string reason;
    if (!read_solution_records(read_text_file(dir / "C" / std::string(FILE_DATA)), records, reason)) return;
    // The optimizer's final basis solved again from the model's double data:
    // the answer of the model itself, not of its singles.
    BasisFile basis;
    double objective = 0;
    const bool refined = basis_file_from_text(read_text_file(dir / "C" / std::string(FILE_BASIS)), basis) &&
                         plan_refine_records(plan, after, basis, records, objective, result.doubt);
    result.solution_known = plan_import_map_solution(plan, after, records, result.solution, reason);
    if (!result.solution_known) return;
    if (refined) result.solution.objective = objective;
    result.shortfalls = model_shortfalls(plan.model, result.solution);
    // The ranges of the same basis, in the model's terms and double precision.
    if (ranges && refined && after.infeasible_row_count == 0)
        result.ranges_known = plan_model_ranges(plan, after, basis, result.solution, result.ranges, result.ranges_reason);
    else if (ranges)
        result.ranges_reason = "the run left no refined optimal basis";
}

// The folders inside one another that the removal's pass goes into: a run
// makes three (DIR, C, VXDATA); deeper ones go by the general removal.
constexpr int RUN_FOLDER_DEPTH = 8;

// Empties the folder open as `fd` (closed here): its entries removed by name
// beside it, a folder among them emptied first; no link is followed (a link
// goes as itself). False when anything stays.
bool empty_folder(int fd, int depth) {
    bool ok = true;
    alignas(dirent64) char buffer[8192];
    for (;;) {
        const ssize_t got = getdents64(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = ok && got == 0;
            break;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            if (entry->d_type != DT_DIR) {
                if (::unlinkat(fd, name, 0) == 0 || errno == ENOENT) continue;
                if (entry->d_type != DT_UNKNOWN || errno != EISDIR) {
                    ok = false;
                    continue;
                }
            }
            const int sub = depth < RUN_FOLDER_DEPTH ? ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
            if (sub < 0 || !empty_folder(sub, depth + 1) || ::unlinkat(fd, name, AT_REMOVEDIR) != 0) ok = false;
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

void remove_run_folder(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && empty_folder(fd, 1) && ::rmdir(dir.c_str()) == 0) return;
    // Whatever that pass left (a folder it could not open, an entry made
    // meanwhile): the general removal.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void reap_chain_process() {
    if (g_chain_to_reap < 0) return;
    while (waitpid(g_chain_to_reap, nullptr, 0) < 0 && errno == EINTR) {
    }
    g_chain_to_reap = -1;
}

int lock_installation(const fs::path& dir, const char* command, bool wait, InstallationLock& lock,
                      std::string* refusal) {
    const fs::path root = fs::absolute(dir);
    std::string holder;
    const auto waiting = [command](const std::string& who) {
        std::fprintf(stderr, "%s: waiting for %s to end\n", command, who.c_str());
    };
    std::string line;
    int status = EXIT_FAILED;
    switch (lock.take(root, command, wait, holder, waiting)) {
        case InstallationLock::Take::held:
            lock.hand_on();  // the chain's programs hold it through vx
            return 0;
        case InstallationLock::Take::busy:
            line = installation_busy_line(command, root, holder);
            status = EXIT_BUSY;
            break;
        case InstallationLock::Take::failed:
            line = std::string(command) + ": the installation " + root.string() + " cannot be locked: " + holder;
            break;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    if (refusal != nullptr) *refusal = line;
    return status;
}

bool read_batch_end(const fs::path& dir, RunState& state) {
    const std::vector<uint8_t> bytes = read_bytes_file(dir / "C" / std::string(FILE_BATCH_END));
    std::string reason;
    RunState got;
    if (bytes.empty() || !decode_run_state(bytes, got, reason)) return false;
    state = std::move(got);
    return true;
}

std::string objective_env_name(const MpsModel& model) {
    std::string name;
    if (model.objective >= 0) name = model.rows[static_cast<size_t>(model.objective)].name;
    std::string out;
    for (char c : name)
        if (c >= 0x20 && c <= 0x7E && out.size() < 6) out += c;
    return out.empty() ? DEFAULT_OBJECTIVE_NAME : out;
}

ImportSettings settings_for_run(const MpsModel& model, const BatchOptions& options, const std::string& home) {
    ImportSettings s;
    s.objective_mode = static_cast<int16_t>(objective_mode_for(model, options));
    s.objective_label = std::string((s.objective_mode & 1) ? " min: " : " max: ") + pad_cut(objective_env_name(model), 6);
    s.service_capacity = home.empty() ? ServiceImageOptions{}.capacity : service_figures_of(fs::absolute(home)).capacity;
    return s;
}

bool install_for_run(const fs::path& dir, const MpsModel& model, const BatchOptions& options, std::string& reason) {
    // A run's fresh folder holds nothing yet: no plan, no service drive.
    std::error_code exists_ec;
    if (!options.fresh_folder &&
        fs::exists(dir / "C" / "VXDATA" / ("P" + std::to_string(BATCH_PLAN) + ".DBS"), exists_ec)) {
        reason = dir.string() + " holds a plan " + std::to_string(BATCH_PLAN) +
                 " of its own; batch runs keep their master plan as that plan";
        return false;
    }
    // A folder without an installation gets a whole one only when it is the
    // planner's own (--home); a run's fresh folder, and an installation that
    // is there already, get what the chain needs: the service drive, the
    // environment file and the folders.
    std::error_code ec;
    const bool whole = options.whole_installation && !fs::exists(dir / "VX-ENV.CON", ec);
    InstallRequest request;
    request.env.objective_name = objective_env_name(model);
    request.env.objective_mode = objective_mode_for(model, options);
    request.env.trace_flags = options.trace_flags;
    request.env.option_bits = options.tableau_report ? OPTION_BITS_RUN : OPTION_BITS_RUN & ~OPTION_BIT_TABLEAU_REPORT;
    request.env.tune_record = 0;
    // The service drive is written anew with the figures it had: the run
    // uses the installation's capacity, the one the import was checked against.
    const ServiceImageOptions figures = options.fresh_folder ? ServiceImageOptions{} : service_figures_of(dir);
    request.service.screen_count = figures.screen_count;
    request.service.capacity = figures.capacity;
    request.service.working_memory = figures.working_memory;
    request.service.monochrome = figures.monochrome;
    request.service.coprocessor = figures.coprocessor == 1 ? 1 : 0;
    request.minimal = !whole;
    request.fresh_folder = options.fresh_folder;
    if (make_installation(dir, request) != 0) {
        reason = "vx install " + dir.string() + " failed";
        return false;
    }
    return true;
}

void prepare_dispatcher_record(const fs::path& dir) {
    const fs::path drive = fs::absolute(dir / "C");
    ::setenv("VX_DRIVE_C", drive.c_str(), 1);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (letter == 'C') continue;
        ::unsetenv((std::string("VX_DRIVE_") + letter).c_str());
    }
    ::setenv("VX_DISPLAY", "none", 1);
    ::setenv("VX_SOUND", "off", 1);
    ::unsetenv("VX_KEYS");
    ::unsetenv(HANDOFF_VARIABLE);
    fs::current_path(dir);
    forget_directory_listings();  // what vx listed before the installation was made
    char* argv[] = {const_cast<char*>("VX-STR"), nullptr};
    set_program_identity(PROGRAM_STR, 1, argv);

    // What the dispatcher's start-up leaves: the service's figures, the home
    // path, the environment.
    run = RunState{};
    int16_t mode = 0;
    service_probe(run.display_kind, run.home_drive, run.screen_count, run.service_capacity, run.fast_row_ops,
                  run.service_value_5, run.service_value_6, mode);
    if (mode == 0) raise_error(ERR_PATH_NOT_FOUND, "no screen service on drive C: of " + dir.string());
    run.home_path = home_path_for_drive(run.home_drive);
    service_bind(run.home_drive, run.status);
    if (run.status > 0) raise_error(ERR_DEVICE_IO, "the screen service cannot be bound");
    read_environment();
    if (run.status > 0) raise_error(ERR_FILE_NOT_FOUND, "VX-ENV.CON");
    run.status = 0;
    run.current_screen = 1;
    run.tune_state = -1;
}

void prepare_session_record(const fs::path& dir, const PlanImport& plan, const BatchOptions& options) {
    prepare_dispatcher_record(dir);

    // What the session leaves for the generator: the plan, the scenario, the
    // model's names and counts, and its data records.
    run.plan_number = BATCH_PLAN;
    run.scenario_number = MASTER_SCENARIO;
    make_plan_names();
    run.session_mode = options.stop_after_gen ? SESSION_MODE_UTILITY : SESSION_MODE_BATCH;
    run.names_carried = -1;
    run.tutorial_on = 0;
    run.handoff_code = 0;
    run.handoff_arg = HANDOFF_ARG_BATCH;
    run.return_flag = 0;
    plan_import_to_run(plan, run);
    // What an earlier run left (a fresh folder holds none of it).
    if (!options.fresh_folder) {
        for (std::string_view old : {FILE_BATCH_END, FILE_SOLUTION_REPORT, FILE_TABLEAU_REPORT, FILE_MATRIX_STORE,
                                     FILE_BASIS, FILE_RANGES})
            delete_if_present(run.home_path + std::string(old));
    }
    plan_import_write_data(plan, run.home_path + std::string(FILE_DATA));
    plan_import_write_names(plan, run.home_path + std::string(FILE_MODEL_NAMES));
}

BatchResult run_chain(const fs::path& dir, const PlanImport& plan, const BatchOptions& options,
                      std::string& chain_output) {
    BatchResult result;
    result.dual = options.dual;
    if (!options.session_part && !options.stop_after_gen && plan_import_has_no_tableau(plan)) {
        // The generator would refuse a plan without a coefficient as a data
        // error; its optimum needs no program (the import refused it when a
        // row's limits exclude it).
        plan_import_solve_without_tableau(plan, result.solution);
        result.solution_known = true;
        result.shortfalls = model_shortfalls(plan.model, result.solution);
        result.outcome = result.shortfalls.empty() ? BatchOutcome::optimal : BatchOutcome::infeasible;
        return result;
    }
    reap_chain_process();  // the last run's
    int fds[2];
    if (pipe(fds) != 0) {
        result.message = "cannot make a pipe for the chain's output";
        return result;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // The chain must find vx's files written, and the child must not write
    // vx's gathered bytes a second time.
    flush_files();
    const pid_t vx_process = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        result.message = "cannot start the chain (fork failed)";
        return result;
    }
    if (child == 0) {
        close(fds[0]);
        start_chain_in_child(dir, plan, options, fds[1], vx_process);
    }
    close(fds[1]);
    setpgid(child, child);
    g_interrupted = 0;
    struct sigaction sa {}, old_int {}, old_term {}, old_hup {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &old_int);
    sigaction(SIGTERM, &sa, &old_term);
    sigaction(SIGHUP, &sa, &old_hup);
    const bool in_time = wait_for_chain(child, fds[0], options.time_limit, chain_output);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
    sigaction(SIGHUP, &old_hup, nullptr);
    if (!in_time) {
        result.outcome = BatchOutcome::aborted;
        const std::string box = abort_box_message(dir);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", options.time_limit);
        result.message = (g_interrupted != 0 ? std::string("interrupted")
                                             : "time limit of " + std::string(seconds) + " seconds reached") +
                         ": " + (box.empty() ? std::string("the run was stopped") : box);
        return result;
    }

    // The record the chain's last program left, if it ended the chain.
    RunState after;
    const bool ended = read_batch_end(dir, after);
    result.iterations = ended ? after.iteration_count : 0;
    const bool after_abort = !ended || after.return_flag == RETURN_FROM_ABORT ||
                             (options.stop_after_gen && after.handoff_code == HANDOFF_UTILITY_MENU);
    // The abort box is read only when the chain did not end normally (its
    // screen state file is the largest file of the installation).
    const bool normal_end = ended && !after_abort;
    const std::string box = normal_end ? std::string() : abort_box_message(dir);
    if (options.stop_after_gen && box.empty() && fs::exists(dir / "C" / std::string(FILE_MATRIX_STORE))) {
        result.outcome = BatchOutcome::generated;
        return result;
    }
    if (after_abort || !box.empty()) {
        result.message = box.empty() ? "the chain ended without its outcome" : with_model_names(plan, box);
        result.outcome = box.find(UNBOUNDED_MARK) != std::string::npos ? BatchOutcome::unbounded : BatchOutcome::aborted;
        return result;
    }
    result.outcome = after.infeasible_row_count > 0 ? BatchOutcome::infeasible : BatchOutcome::optimal;
    result.end_state = after;
    if (options.session_part) return result;  // a plan of the system's own: its names map it (native_run.h)
    read_solution(dir, plan, after, options.ranges, result);
    if (!result.solution_known) {
        result.outcome = BatchOutcome::aborted;
        result.message = "the solution records of VX.DTA cannot be read";
    } else if (result.outcome == BatchOutcome::optimal && result.shortfalls.empty() && !result.doubt.empty()) {
        // Optimal for the model's singles, not confirmed by its own numbers.
        result.outcome = BatchOutcome::aborted;
        result.message = result.doubt + ": the model's answer depends on digits beyond those of the system's "
                         "single-precision data";
    } else if (result.outcome == BatchOutcome::optimal && !result.shortfalls.empty()) {
        // A plan that misses the model is no optimal plan, however it came about.
        const ModelShortfall& s = result.shortfalls.front();
        char amount[32];
        std::snprintf(amount, sizeof amount, "%.6g", s.amount);
        result.outcome = BatchOutcome::aborted;
        result.message = "the plan found misses " + std::string(s.is_row ? "row " : "the bounds of column ") + s.name +
                         " by " + amount + ", beyond the tolerance of the system's single-precision data";
    }
    return result;
}

const char* outcome_word(BatchOutcome o) {
    switch (o) {
        case BatchOutcome::optimal: return "optimal";
        case BatchOutcome::infeasible: return "infeasible";
        case BatchOutcome::unbounded: return "unbounded";
        case BatchOutcome::generated: return "generated";
        case BatchOutcome::aborted: break;
    }
    return "aborted";
}

int outcome_status(BatchOutcome o) {
    switch (o) {
        case BatchOutcome::optimal:
        case BatchOutcome::generated: return EXIT_OPTIMAL;
        case BatchOutcome::infeasible: return EXIT_INFEASIBLE;
        case BatchOutcome::unbounded: return EXIT_UNBOUNDED;
        case BatchOutcome::aborted: break;
    }
    return EXIT_ABORTED;
}

std::string report_number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.10g", v == 0 ? 0.0 : v);  // no "-0"
    return buf;
}

std::string upper_word(const char* w) {
    std::string s(w);
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return s;
}

}  // namespace vx
