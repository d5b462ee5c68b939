#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/dos_path.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/phase_clock.h"

extern char** environ;

namespace vx {
namespace fs = std::filesystem;

namespace {
std::string g_name;
std::string g_tail;
bool g_handing_over = false;  // exec_with_handoff is running the hooks for a hand-over
bool (*g_replacement)(std::string_view) = nullptr;  // set_program_replacement

std::vector<std::function<void()>>& hooks() {
    static std::vector<std::function<void()>> list;
    return list;
}

bool is_program_file(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// A program name is a bare file name: nothing that reaches another directory.
bool is_bare_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}
}  // namespace

void set_program_identity(std::string_view name, int argc, char** argv) {
    g_name = std::string(name);
    g_tail.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) g_tail += ' ';
        g_tail += argv[i];
    }
}

const std::string& program_name() { return g_name; }
const std::string& command_tail() { return g_tail; }

void register_shutdown_hook(std::function<void()> hook) { hooks().push_back(std::move(hook)); }

void set_program_replacement(bool (*replace)(std::string_view name)) { g_replacement = replace; }

void run_shutdown_hooks() {
    auto& list = hooks();
    while (!list.empty()) {
        auto hook = std::move(list.back());
        list.pop_back();
        hook();
    }
}

std::string executable_directory() {
    // The running program's file stays the same until an exec, which starts
    // this memory afresh: it is looked up once (a failed look-up is tried
    // again next time).
    static std::string found;
    if (!found.empty()) return found;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    found = self.parent_path().string();
    return found;
}

namespace {

// The program file of `name`, by its absolute path in the folder of the
// suite's installed programs: never the current directory, which is the
// installation's folder and holds what the planner (or anyone who can write
// it) put there. The folder is the running program's own; the first program
// of a chain is started by the path `vx install` wrote into the launcher
// script. A folder named by VX_PROGRAMS (an absolute path; the user's own
// stand-ins for programs of the suite) is looked in first. Empty when there
// is no such program.
fs::path find_program(std::string_view name) {
    if (!is_bare_name(name)) return {};
    std::vector<fs::path> folders;
    if (const char* own = std::getenv(PROGRAMS_VARIABLE); own != nullptr && fs::path(own).is_absolute())
        folders.emplace_back(own);
    if (const fs::path installed = executable_directory(); installed.is_absolute()) folders.push_back(installed);
    for (const fs::path& folder : folders) {
        const fs::path program = folder / std::string(name);
        if (is_program_file(program)) return program;
    }
    return {};
}

void exec_found(const fs::path& program, std::string_view name) {
    // exec discards whatever still waits in the stdio buffers and in the files.
    std::fflush(nullptr);
    flush_files();
    const std::string arg0(name);
    char* argv[] = {const_cast<char*>(arg0.c_str()), nullptr};
    phase_mark("exec");
    ::execv(program.c_str(), argv);
}

}  // namespace

namespace {

volatile sig_atomic_t g_waited_program = 0;

void pass_on_to_program(int sig) {
    if (g_waited_program > 0) ::kill(static_cast<pid_t>(g_waited_program), sig);
}

// The command processor while a program of the suite runs, as a shell waits
// for one: Ctrl-C and Ctrl-\ from the terminal reach the program (the
// terminal sends them to both) and are ignored here, so that the session
// goes on when the program has dealt with them; SIGTERM and SIGHUP sent to
// the command processor are passed on to the program. The program starts
// with these signals at their defaults, unless the command processor was
// itself started with them ignored.
class WaitingForProgram {
public:
    WaitingForProgram() {
        ::posix_spawnattr_init(&attributes_);
        sigset_t defaults;
        ::sigemptyset(&defaults);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        struct sigaction pass {};
        pass.sa_handler = pass_on_to_program;
        ::sigemptyset(&pass.sa_mask);
        pass.sa_flags = SA_RESTART;
        for (size_t i = 0; i < SIGNALS; ++i) {
            ::sigaction(SIGNAL[i], nullptr, &previous_[i]);
            if (!(previous_[i].sa_flags & SA_SIGINFO) && previous_[i].sa_handler == SIG_IGN) continue;
            ::sigaddset(&defaults, SIGNAL[i]);
            ::sigaction(SIGNAL[i], i < 2 ? &ignore : &pass, nullptr);
        }
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
    }
    ~WaitingForProgram() {
        g_waited_program = 0;
        for (size_t i = 0; i < SIGNALS; ++i) ::sigaction(SIGNAL[i], &previous_[i], nullptr);
        ::posix_spawnattr_destroy(&attributes_);
    }
    WaitingForProgram(const WaitingForProgram&) = delete;
    WaitingForProgram& operator=(const WaitingForProgram&) = delete;
    const posix_spawnattr_t* attributes() const { return &attributes_; }
    void started(pid_t pid) { g_waited_program = pid; }

private:
    static constexpr size_t SIGNALS = 4;
    static constexpr int SIGNAL[SIGNALS] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};  // ignored, ignored, passed on
    struct sigaction previous_[SIGNALS] {};
    posix_spawnattr_t attributes_{};
};

// Starts `words` (the program's name first) and waits for it to end. With
// `search`, the program is looked up on PATH as a shell would, but no shell
// ever sees the words.
// `exit_status`: the program's own, or 128 + the signal that ended it.
bool spawn_and_wait(const fs::path& program, std::vector<std::string> words, bool search, std::string& error,
                    int& exit_status, int* end_signal = nullptr) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    flush_files();  // the program may read what this one wrote
    WaitingForProgram waiting;
    pid_t pid = 0;
    const int err = search ? ::posix_spawnp(&pid, program.c_str(), nullptr, waiting.attributes(), argv.data(), environ)
                           : ::posix_spawn(&pid, program.c_str(), nullptr, waiting.attributes(), argv.data(), environ);
    if (err != 0) {
        error = "cannot start " + words.front() + ": " + std::strerror(err);
        return false;
    }
    waiting.started(pid);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    forget_directory_listings();  // what the program made or removed
    exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 0;
    if (end_signal != nullptr) *end_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return true;
}

// What a program of the suite leaves on a terminal when it cannot restore
// it: colours set and the cursor hidden, its screen up. The text resets the
// colours, shows the cursor and clears the screen.
constexpr char TERMINAL_RESET_TEXT[] = "\x1b[0m\x1b[?25h\x1b[H\x1b[2J";

}  // namespace

bool run_program_and_wait(std::string_view name, const std::vector<std::string>& args, std::string& error,
                          int& exit_status, int* end_signal) {
    const fs::path program = find_program(name);
    if (program.empty()) {
        error = "program " + std::string(name) + " not found";
        return false;
    }
    std::vector<std::string> words = {std::string(name)};
    words.insert(words.end(), args.begin(), args.end());
    struct termios modes {};
    const bool have_modes = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &modes) == 0;
    int signal = 0;
    if (!spawn_and_wait(program, std::move(words), false, error, exit_status, &signal)) return false;
    if (end_signal != nullptr) *end_signal = signal;
    if (signal != 0 && have_modes) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &modes);  // and what was typed at the dead program is dropped
        if (::isatty(STDOUT_FILENO)) {
            const ssize_t ignored = ::write(STDOUT_FILENO, TERMINAL_RESET_TEXT, sizeof TERMINAL_RESET_TEXT - 1);
            (void)ignored;
        }
    }
    return true;
}

std::string signal_description(int signal) {
    const char* name = ::strsignal(signal);
    return "signal " + std::to_string(signal) + (name != nullptr ? " (" + std::string(name) + ")" : std::string());
}

bool run_host_command_and_wait(const std::vector<std::string>& words, std::string& error) {
    if (words.empty() || words.front().empty()) {
        error = "no program named";
        return false;
    }
    // The terminal's modes as they are now come back whatever the command
    // leaves them in.
    struct termios modes {};
    const bool have_modes = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &modes) == 0;
    int ignored = 0;  // the editor's status is the editor's business
    const bool started = spawn_and_wait(words.front(), words, true, error, ignored);
    if (have_modes) ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    return started;
}

bool hand_over_in_progress() { return g_handing_over; }

bool exec_with_handoff(std::string_view name, std::string_view handoff_name,
                       const std::function<std::vector<uint8_t>()>& record) {
    const fs::path program = find_program(name);
    if (program.empty()) return false;
    (void)dos_location(handoff_name);  // a bad name is refused before the hooks run
    hand_on_interrupt();
    {
        // Reset however the hooks end: a failed one is a run-time error of
        // a program that has not handed over.
        struct HandingOver {
            HandingOver() { g_handing_over = true; }
            ~HandingOver() { g_handing_over = false; }
        } handing_over;
        run_shutdown_hooks();
    }
    close_all_files();
    fs::path file;
    {
        const std::vector<uint8_t> bytes = record();
        BinaryFile out;
        out.open(handoff_name, true);
        // Found once the file is there: its name then needs no listing.
        file = fs::absolute(host_path(handoff_name));
        try {
            // A file left from before is cut first; one the open made is empty.
            if (out.opened_size() != 0) out.truncate(0);
            out.write_at(0, bytes);
        } catch (const RuntimeError&) {
            out.close();
            ::unlink(file.c_str());
            forget_directory_listings();
            throw;
        }
        out.close();
    }
    ::setenv(HANDOFF_VARIABLE, file.c_str(), 1);
    if (g_replacement != nullptr) (void)g_replacement(name);  // returns only for a program it does not run
    exec_found(program, name);
    // Still here: the exec failed.
    ::unlink(file.c_str());
    forget_directory_listings();
    ::unsetenv(HANDOFF_VARIABLE);
    return false;
}

HandoffTake take_handoff(std::string_view magic, std::vector<uint8_t>& bytes, std::string& where) {
    bytes.clear();
    const char* var = std::getenv(HANDOFF_VARIABLE);
    if (var == nullptr || *var == '\0') {
        ::unsetenv(HANDOFF_VARIABLE);
        return HandoffTake::none;
    }
    where = var;
    ::unsetenv(HANDOFF_VARIABLE);  // `var` is not used beyond this point
    // A link in place of the hand-off file is not followed (nor deleted).
    const int fd = ::open(where.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return errno == ELOOP ? HandoffTake::link : HandoffTake::unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return HandoffTake::unreadable;
    }
    // The file as its size says, and whatever more it holds by now: a read
    // that stops short at exactly that size is the file's end; a file longer
    // or shorter by now is read on until a read finds nothing.
    const auto size = static_cast<size_t>(st.st_size);
    bytes.resize(size + 1);
    size_t got = 0;
    bool failed = false;
    for (;;) {
        if (got == bytes.size()) bytes.resize(bytes.size() * 2);
        const size_t asked = bytes.size() - got;
        const ssize_t n = ::read(fd, bytes.data() + got, asked);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed = n < 0;
            break;
        }
        got += static_cast<size_t>(n);
        if (static_cast<size_t>(n) < asked && got == size) break;
    }
    ::close(fd);
    bytes.resize(got);
    if (failed) return HandoffTake::unreadable;
    const bool ours = bytes.size() >= magic.size() &&
                      std::equal(magic.begin(), magic.end(), bytes.begin(),
                                 [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
    if (ours) {
        ::unlink(where.c_str());
        forget_directory_listings();
    }
    return HandoffTake::taken;
}

}  // namespace vx
