#include "common/program.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <vector>

#include "common/handoff.h"
#include "common/runstate.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/phase_clock.h"
#include "platform/lock.h"
#include "platform/process.h"

namespace vx {

namespace {

// The run's hold of the installation: kept to the program's end and, through
// its descriptor, by the programs it starts in its place.
InstallationLock g_installation_lock;

// One run per installation (platform/lock.h), checked before the program
// touches any file: a program of the run that holds the installation of its
// current folder goes on; with no run holding it, the program's own run
// takes it; while another run holds it, one line names that run and the
// program ends with nothing read, written or deleted (the hand-off file
// stays where it is).
void check_installation_lock() {
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::current_path(ec);
    std::string holder;
    switch (g_installation_lock.take_for_program(root, program_name(), holder)) {
        case InstallationLock::Take::held:
            return;
        case InstallationLock::Take::busy:
            std::fprintf(stderr, "%s\n", installation_busy_line(program_name(), root, holder, false).c_str());
            break;
        case InstallationLock::Take::failed:
            std::fprintf(stderr, "%s: the installation %s cannot be locked: %s\n", program_name().c_str(),
                         root.c_str(), holder.c_str());
            break;
    }
    std::exit(EXIT_INSTALLATION_BUSY);
}

ErrorTrap g_trap = nullptr;
bool g_in_trap = false;  // the trap runs: a run-time error now does not go round again

[[noreturn]] void fail_hard(const std::string& message) {
    finish_shutdown_hooks();
    std::string also;
    try {
        close_all_files();
    } catch (const RuntimeError& e) {
        also = "; then " + describe_error(e.number, e.detail);
    }
    std::fprintf(stderr, "%s: %s%s\n", program_name().c_str(), message.c_str(), also.c_str());
    std::exit(1);
}

// A run-time error that reached the program's frame: to the trap, once; a
// trap that returns ends the program with exit status 1 and no message.
[[noreturn]] void take_runtime_error(const RuntimeError& e) {
    if (g_trap == nullptr || g_in_trap) fail_hard(describe_error(e.number, e.detail));
    g_in_trap = true;
    try {
        g_trap(e.number);
    } catch (const RuntimeError& again) {
        fail_hard(describe_error(e.number, e.detail) + "; the error trap failed with " +
                  describe_error(again.number, again.detail));
    }
    end_program(1);
}

}  // namespace

void finish_shutdown_hooks() {
    for (;;) {
        try {
            run_shutdown_hooks();
            return;
        } catch (const RuntimeError& e) {
            // The hook that failed is gone from the list; the others still run.
            std::fprintf(stderr, "%s: %s\n", program_name().c_str(), describe_error(e.number, e.detail).c_str());
        }
    }
}

std::string describe_error(int number, const std::string& detail) {
    std::string text = "run-time error " + std::to_string(number);
    if (!detail.empty()) text += " (" + detail + ")";
    return text;
}

void set_error_trap(ErrorTrap trap) { g_trap = trap; }

void leave_program_in_place() {
    g_installation_lock.leave_open();
    g_trap = nullptr;
    g_in_trap = false;
}

int run_program(std::string_view name, int argc, char** argv, void (*steps)()) {
    set_program_identity(name, argc, argv);
    phase_mark("start");
    check_installation_lock();
    interrupts_start();
    receive_handoff();
    phase_mark("handoff");
    try {
        steps();
    } catch (const std::exception& e) {
        // Not a run-time error of the system (no memory left, a fault of the
        // host library): no trap can deal with it, so the program ends with
        // the reason.
        fail_hard(std::string("internal error: ") + e.what());
    } catch (const RuntimeError& e) {
        take_runtime_error(e);
    }
    end_program(0);
}

void start_program(std::string_view name) {
    close_all_files();
    // A real beyond the program single's range is error 6 here, while the
    // program still has its screens for the error trap.
    check_run_state_encodes(run);
    // The record crosses as it stands once the shutdown hooks have run (the
    // screen service saves its state there), just before the exec.
    exec_with_handoff(name, handoff_file_name(run), [] { return encode_run_state(run); });
    // Still here: the program could not be started.
    raise_error(ERR_FILE_NOT_FOUND, "cannot start program " + std::string(name));
}

void end_program(int exit_status) {
    // A hook that fails (the screen state cannot be saved) is a run-time
    // error of the program: never a normal end.
    try {
        run_shutdown_hooks();
    } catch (const RuntimeError& e) {
        take_runtime_error(e);
    }
    // The last gathered writes reach their files here: a failure is a
    // run-time error of the program like any other write's.
    try {
        close_all_files();
    } catch (const RuntimeError& e) {
        take_runtime_error(e);
    }
    std::fflush(stdout);
    phase_mark("end");
    std::exit(exit_status);
}

}  // namespace vx
