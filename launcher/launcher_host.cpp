// The launcher's host side: it is the command processor of the session, so it
// starts the suite's programs as child processes and waits for each to end.
// A program is found as the host layer finds the suite's programs, and is
// started directly with its words as arguments; no shell sees them.
// The planner's editor is started the same way, on the host path of a DOS
// name, which the host layer confines to its drive.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "common/program.h"
#include "launcher/launcher.h"
#include "platform/dos_path.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/lock.h"
#include "platform/process.h"

namespace vx {

namespace {

// The installation the session runs in holds the session's lock (lock.h)
// from its start to its end; the programs inherit it.
InstallationLock session_lock;

// A session run from a key script: the file in which each program leaves what
// is left of the script (VX_KEYS_LEFT); empty without a script. It is made
// in the installation's root with a fresh name (mkstemp), never in a shared
// folder, and removed when the launcher ends; one left by a launcher that
// was killed is removed at the next start, which holds the installation's
// lock and so knows that no other session uses it.
std::string keys_left_file;
constexpr const char* KEYS_LEFT_PREFIX = "VX-KEYS-";

void remove_keys_left_file() {
    if (!keys_left_file.empty()) ::unlink(keys_left_file.c_str());
}

void remove_abandoned_keys_files(const std::filesystem::path& root) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind(KEYS_LEFT_PREFIX, 0) == 0) ::unlink(it->path().c_str());
    }
}

// The key-script file made afresh in `root`; empty when it cannot be made.
std::string make_keys_left_file(const std::filesystem::path& root) {
    std::string pattern = (root / (std::string(KEYS_LEFT_PREFIX) + "XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return {};
    ::close(fd);
    return pattern;
}

// Writes the keys into the key-script file, never through a link put in its place.
void write_keys_left_file(const char* keys) {
    const int fd = ::open(keys_left_file.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    const std::string text = keys != nullptr ? keys : "";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

std::string read_keys_left_file() {
    std::string text;
    const int fd = ::open(keys_left_file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

// Every program of a scripted session starts with the rest of the script that
// the program before it left, so a return trip never replays keys already
// taken. A program that takes no keys leaves the file as it was given.
// Returns the program's exit status. A program that a signal ended is named
// with the signal (the terminal is restored by then, process.h).
int run_child(const std::string& program, const std::vector<std::string>& args) {
    if (!keys_left_file.empty()) write_keys_left_file(std::getenv(KEYS_VARIABLE));
    std::string error;
    int exit_status = PROGRAM_NOT_STARTED;
    int end_signal = 0;
    if (!run_program_and_wait(program, args, error, exit_status, &end_signal)) {
        std::fprintf(stderr, "vortaline: %s\n", error.c_str());
        exit_status = PROGRAM_NOT_STARTED;
    } else if (end_signal != 0) {
        std::fprintf(stderr, "vortaline: %s\n", program_ended_line(program, signal_description(end_signal)).c_str());
    }
    if (!keys_left_file.empty()) ::setenv(KEYS_VARIABLE, read_keys_left_file().c_str(), 1);
    return exit_status;
}

// The batch file as a regular file holds it; anything else (missing, a
// directory, a device) is no batch file.
std::optional<std::string> read_batch_file() {
    try {
        if (!file_exists(LAUNCHER_BATCH_FILE)) return std::nullopt;
        return read_whole_file(LAUNCHER_BATCH_FILE);
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
}

bool remove_batch_file() {
    try {
        delete_if_present(LAUNCHER_BATCH_FILE);
        return true;
    } catch (const RuntimeError& e) {
        std::fprintf(stderr, "vortaline: %s\n", describe_error(e.number, e.detail).c_str());
        return false;
    }
}

std::string edit_file(const std::string& dos_name) {
    std::string path;
    try {
        path = host_path(dos_name).string();
    } catch (const RuntimeError&) {
        return "CONTINUE.BAT: EDIT " + dos_name + ": not a file of the installation, not edited";
    }
    std::vector<std::string> words = editor_words(std::getenv("VISUAL"), std::getenv("EDITOR"));
    words.push_back(path);
    std::string error;
    if (run_host_command_and_wait(words, error)) return {};
    const std::string refused = "CONTINUE.BAT: EDIT " + dos_name + ": " + error;
    if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
        // At a terminal the next program's screen would cover the line at
        // once: the planner reads it first.
        std::printf("%s\n(Enter to go on)", refused.c_str());
        std::fflush(stdout);
        std::string ignored;
        std::getline(std::cin, ignored);
        return {};
    }
    return refused;
}

void show_line(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

// The installation's root: the folder the launcher runs in (its VX-ENV.CON
// is there, and drive C: beneath it).
std::filesystem::path launcher_installation_root() {
    std::error_code ec;
    return std::filesystem::current_path(ec);
}

bool take_session_lock(bool wait, std::string& refusal) {
    const std::filesystem::path root = launcher_installation_root();
    std::string holder;
    const auto waiting = [](const std::string& who) {
        std::fprintf(stderr, "vortaline: waiting for %s to end\n", who.c_str());
    };
    switch (session_lock.take(root, "vortaline", wait, holder, waiting)) {
        case InstallationLock::Take::held:
            session_lock.hand_on();  // the session's programs hold it through the launcher
            return true;
        case InstallationLock::Take::busy:
            refusal = installation_busy_line("vortaline", root, holder);
            return false;
        case InstallationLock::Take::failed:
            break;
    }
    refusal = "vortaline: the installation cannot be locked: " + holder;
    return false;
}

LauncherHost terminal_launcher_host() {
    // A session starts fresh: no hand-off from whatever ran before it.
    ::unsetenv(HANDOFF_VARIABLE);
    ::unsetenv(KEYS_AHEAD_VARIABLE);
    ::unsetenv(KEYS_LEFT_VARIABLE);
    const std::filesystem::path root = launcher_installation_root();
    if (session_lock.held()) remove_abandoned_keys_files(root);
    if (std::getenv(KEYS_VARIABLE) != nullptr) {
        keys_left_file = make_keys_left_file(root);
        if (!keys_left_file.empty()) {
            ::setenv(KEYS_LEFT_VARIABLE, keys_left_file.c_str(), 1);
            std::atexit(remove_keys_left_file);
        }
    }
    return LauncherHost{run_child, read_batch_file, remove_batch_file, edit_file, show_line};
}

}  // namespace vx
