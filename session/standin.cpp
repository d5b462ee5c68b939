/*
 * Formats four hand-over fields of the shared run record after the program name as one line, and
 * prints it on standard output, either unconditionally or only when no display backend is active.
 */
#include "session/standin.h"

#include <cstdio>

#include "common/program.h"
#include "common/runstate.h"
#include "platform/console.h"
#include "platform/process.h"

namespace vx {

std::string standin_codes_line(const std::string& program) {
    return program + ": handoff_code=" + std::to_string(run.handoff_code) +
           " handoff_arg=" + std::to_string(run.handoff_arg) + " return_flag=" + std::to_string(run.return_flag) +
           " session_mode=" + std::to_string(run.session_mode);
}

void print_hand_over_line() {
    if (console_backend() != DisplayBackend::none) return;
    std::printf("%s\n", standin_codes_line(program_name()).c_str());
    // Flushed at once, so the line does not wait in the buffer.
    std::fflush(stdout);
}

void run_standin_steps() {
    std::printf("%s\n", standin_codes_line(program_name()).c_str());
    std::fflush(stdout);
}

}  // namespace vx
