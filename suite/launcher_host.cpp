// The launcher's host side: it is the command processor of the session, so it
// starts the suite's programs as child processes and waits for each to end.
// A program is found in the current directory or else beside the launcher,
// and is started directly with its words as arguments; no shell sees them.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "suite/launcher.h"

extern char** environ;

namespace vx {

namespace {

namespace fs = std::filesystem;

fs::path launcher_directory() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path(".") : self.parent_path();
}

void run_child(const std::string& program, const std::vector<std::string>& args) {
    fs::path chosen;
    for (const fs::path& candidate : {fs::current_path() / program, launcher_directory() / program}) {
        if (::access(candidate.c_str(), X_OK) == 0) {
            chosen = candidate;
            break;
        }
    }
    if (chosen.empty()) {
        std::fprintf(stderr, "vortaline: program %s not found\n", program.c_str());
        return;
    }
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    pid_t pid = 0;
    const int err = ::posix_spawn(&pid, chosen.c_str(), nullptr, nullptr, argv.data(), environ);
    if (err != 0) {
        std::fprintf(stderr, "vortaline: cannot start %s: %s\n", program.c_str(), std::strerror(err));
        return;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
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
    ::unsetenv("VX_HANDOFF");
    return LauncherHost{run_child, read_batch_file, show_line};
}

}  // namespace vx
