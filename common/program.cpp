#include "common/program.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/handoff.h"
#include "common/runstate.h"
#include "platform/dos_path.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"

namespace vx {

namespace {

ErrorTrap g_trap = nullptr;

void default_trap(int number) {
    (void)number;  // run_program prints the message
}

[[noreturn]] void fail_hard(const std::string& message) {
    run_shutdown_hooks();
    close_all_files();
    std::fprintf(stderr, "%s: %s\n", program_name().c_str(), message.c_str());
    std::exit(1);
}

// Where the hand-off file goes: the root of the home drive, or the current
// directory when the record names no usable home.
std::filesystem::path handoff_directory() {
    if (run.home_path.size() >= 2 && run.home_path[1] == ':') {
        if (auto root = drive_root(run.home_path[0])) return std::filesystem::absolute(*root);
    }
    return std::filesystem::current_path();
}

}  // namespace

std::string describe_error(int number, const std::string& detail) {
    std::string text = "run-time error " + std::to_string(number);
    if (!detail.empty()) text += " (" + detail + ")";
    return text;
}

void set_error_trap(ErrorTrap trap) { g_trap = trap; }

int run_program(std::string_view name, int argc, char** argv, void (*steps)()) {
    set_program_identity(name, argc, argv);
    receive_handoff();
    try {
        steps();
    } catch (const RuntimeError& e) {
        const ErrorTrap trap = g_trap ? g_trap : default_trap;
        try {
            trap(e.number);
        } catch (const RuntimeError& again) {
            fail_hard(describe_error(e.number, e.detail) + "; the error trap failed with " +
                      describe_error(again.number, again.detail));
        }
        if (g_trap == nullptr) fail_hard(describe_error(e.number, e.detail));
        end_program(1);  // a trap that returns ends the program without a message
    }
    end_program(0);
}

void start_program(std::string_view name) {
    close_all_files();
    const std::filesystem::path file = handoff_directory() / HANDOFF_FILE_NAME;
    {
        const std::vector<uint8_t> bytes = encode_run_state(run);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) raise_error(ERR_DEVICE_IO, "cannot write the hand-off file " + file.string());
    }
    ::setenv(HANDOFF_VARIABLE, file.c_str(), 1);
    exec_program(name);
    // Still here: the program could not be started.
    std::filesystem::remove(file);
    ::unsetenv(HANDOFF_VARIABLE);
    raise_error(ERR_FILE_NOT_FOUND, "cannot start program " + std::string(name));
}

void end_program(int exit_status) {
    run_shutdown_hooks();
    close_all_files();
    std::fflush(stdout);
    std::exit(exit_status);
}

}  // namespace vx
