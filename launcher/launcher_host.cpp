// The launcher's host side: it is the command processor of the session, so it
// starts the suite's programs as child processes and waits for each to end.
// A program is found in the current directory or else beside the launcher,
// and is started directly with its words as arguments; no shell sees them.
// The planner's editor is started the same way, on the host path of a DOS
// name, which the host layer confines to its drive.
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
#include "platform/process.h"

namespace vx {

namespace {

// A session run from a key script: the file in which each program leaves what
// is left of the script (VX_KEYS_LEFT); empty without a script.
std::string keys_left_file;

void remove_keys_left_file() {
    std::error_code ignored;
    if (!keys_left_file.empty()) std::filesystem::remove(keys_left_file, ignored);
}

// Every program of a scripted session starts with the rest of the script that
// the program before it left, so a return trip never replays keys already
// taken. A program that takes no keys leaves the file as it was given.
// Returns the program's exit status.
int run_child(const std::string& program, const std::vector<std::string>& args) {
    if (!keys_left_file.empty()) {
        const char* keys = std::getenv(KEYS_VARIABLE);
        std::ofstream(keys_left_file, std::ios::binary | std::ios::trunc) << (keys != nullptr ? keys : "");
    }
    std::string error;
    int exit_status = PROGRAM_NOT_STARTED;
    if (!run_program_and_wait(program, args, error, exit_status)) {
        std::fprintf(stderr, "vortaline: %s\n", error.c_str());
        exit_status = PROGRAM_NOT_STARTED;
    }
    if (!keys_left_file.empty()) {
        std::ifstream in(keys_left_file, std::ios::binary);
        std::ostringstream rest;
        rest << in.rdbuf();
        ::setenv(KEYS_VARIABLE, in ? rest.str().c_str() : "", 1);
    }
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

LauncherHost terminal_launcher_host() {
    // A session starts fresh: no hand-off from whatever ran before it.
    ::unsetenv(HANDOFF_VARIABLE);
    ::unsetenv(KEYS_AHEAD_VARIABLE);
    ::unsetenv(KEYS_LEFT_VARIABLE);
    if (std::getenv(KEYS_VARIABLE) != nullptr) {
        std::error_code failed;
        const std::filesystem::path dir = std::filesystem::temp_directory_path(failed);
        if (!failed) {
            keys_left_file = (dir / ("vx-keys-left-" + std::to_string(::getpid()))).string();
            ::setenv(KEYS_LEFT_VARIABLE, keys_left_file.c_str(), 1);
            std::atexit(remove_keys_left_file);
        }
    }
    return LauncherHost{run_child, read_batch_file, remove_batch_file, edit_file, show_line};
}

}  // namespace vx
