// The launcher's host side: it is the command processor of the session, so it
// starts the suite's programs as child processes and waits for each to end.
// A program is found in the current directory or else beside the launcher,
// and is started directly with its words as arguments; no shell sees them.
// The planner's editor is started the same way, on the host path of a DOS
// name, which the host layer confines to its drive.
#include <cstdio>
#include <cstdlib>

#include "common/program.h"
#include "platform/dos_path.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "suite/launcher.h"

namespace vx {

namespace {

void run_child(const std::string& program, const std::vector<std::string>& args) {
    std::string error;
    if (!run_program_and_wait(program, args, error)) std::fprintf(stderr, "vortaline: %s\n", error.c_str());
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
    if (!run_host_command_and_wait(words, error)) return "CONTINUE.BAT: EDIT " + dos_name + ": " + error;
    return {};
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
    return LauncherHost{run_child, read_batch_file, remove_batch_file, edit_file, show_line};
}

}  // namespace vx
