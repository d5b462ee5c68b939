/*
 * Keeps the first stop signal as a number in g_pending, which ordinary code polls, so hooks and
 * file closing run outside the signal handler. A number handed on through the environment lands in
 * the same variable, and later checks treat it like a fresh signal. Nothing is caught or taken
 * over until interrupts_start has run.
 */
#include "platform/interrupt.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace vx {

namespace {

constexpr const char* INTERRUPT_VARIABLE = "VX_INTERRUPT";
constexpr int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> g_pending{0};
bool g_taken = false;
bool g_started = false;

void on_interrupt(int sig) {
    int none = 0;
    // Succeeds only while g_pending is 0, so the first signal's number is kept: SIGTERM after
    // SIGINT falls through to the lines below.
    if (g_pending.compare_exchange_strong(none, sig)) return;
    // A second one: no more waiting for a safe place.
    terminal_restore_from_signal();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

void interrupts_start() {
    if (g_started) return;
    g_started = true;
    if (const char* handed = std::getenv(INTERRUPT_VARIABLE)) {
        const int sig = std::atoi(handed);
        // Only a listed signal is accepted; text that is no number gives 0 and leaves nothing
        // pending.
        for (int s : INTERRUPT_SIGNALS)
            if (s == sig) g_pending.store(sig);
        ::unsetenv(INTERRUPT_VARIABLE);
    }
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    ::sigemptyset(&sa.sa_mask);
    // Calls in progress go on; a wait for a key (poll) wakes up all the same.
    sa.sa_flags = SA_RESTART;
    for (int sig : INTERRUPT_SIGNALS) {
        struct sigaction previous {};
        ::sigaction(sig, nullptr, &previous);
        // sa_handler is meaningful only without SA_SIGINFO, hence the flag test first.
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &sa, nullptr);
    }
}

void take_interrupts(bool yes) { g_taken = yes; }

int interrupt_pending() { return g_pending.load(); }
void clear_interrupt() { g_pending.store(0); }

void end_if_interrupted() {
    const int sig = g_pending.load();
    if (sig == 0 || g_taken) return;
    // Hooks run before the files are closed, so they still find them open.
    run_shutdown_hooks();
    const std::string& name = program_name();
    try {
        close_all_files();
    } catch (const RuntimeError& e) {
        // The program ends all the same; the write that failed is said.
        std::fprintf(stderr, "%s: %s\n", name.empty() ? "VORTALINE" : name.c_str(), e.detail.c_str());
    }
    std::fflush(stdout);
    std::fprintf(stderr, "%s: interrupted\n", name.empty() ? "VORTALINE" : name.c_str());
    // For SIGINT, 2, the status is 130.
    std::exit(128 + sig);
}

void hand_on_interrupt() {
    end_if_interrupted();
    // Reached with a signal pending only when g_taken is set.
    if (const int sig = g_pending.load()) ::setenv(INTERRUPT_VARIABLE, std::to_string(sig).c_str(), 1);
}

}  // namespace vx
