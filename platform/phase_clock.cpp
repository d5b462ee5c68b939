#include "platform/phase_clock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/process.h"

namespace vx {

namespace {

// -2: not looked at yet; -1: off (no variable, or the file cannot be opened);
// otherwise the file, open for appending. It is closed at an exec, where the
// next program opens it again.
int g_clock_fd = -2;

int clock_file() {
    if (g_clock_fd != -2) return g_clock_fd;
    g_clock_fd = -1;
    const char* file = std::getenv(PHASES_VARIABLE);
    if (file != nullptr && *file != '\0')
        g_clock_fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (g_clock_fd < 0) g_clock_fd = -1;
    return g_clock_fd;
}

}  // namespace

void phase_mark(std::string_view phase) {
    const int fd = clock_file();
    if (fd < 0) return;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const std::string& program = program_name();
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, " %lld.%06ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
    std::string line = (program.empty() ? std::string("vx") : program) + " ";
    line.append(phase.data(), phase.size());
    line += stamp;
    // one write: the lines of one program stay whole and in order
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
}

}  // namespace vx
