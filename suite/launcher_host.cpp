// The launcher's host side: it is the command processor of the session, so it
// starts the suite's programs as child processes and waits for each to end.
// A program is found in the current directory or else beside the launcher,
// and is started directly with its words as arguments; no shell sees them.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/process.h"
#include "suite/launcher.h"

namespace vx {

namespace {

void run_child(const std::string& program, const std::vector<std::string>& args) {
    std::string error;
    if (!run_program_and_wait(program, args, error)) std::fprintf(stderr, "vortaline: %s\n", error.c_str());
}
std::optional<std::string> read_batch_file() {
    std::ifstream in(LAUNCHER_BATCH_FILE, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void show_line(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

LauncherHost terminal_launcher_host() {
    // A session starts fresh: no hand-off from whatever ran before it.
    ::unsetenv(HANDOFF_VARIABLE);
    return LauncherHost{run_child, read_batch_file, show_line};
}

}  // namespace vx
