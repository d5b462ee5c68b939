// A headless program for the tests of interrupts.
//
//   prog_interrupt_probe MODE OP...
//
// MODE services: the program runs under the operator services, as the
// generator and the optimizer do (interrupts are taken at check points);
// MODE plain: a program that does not take interrupts. Either way it first
// binds the screen service as the dispatcher finds it. The ops run in order:
//   signal:N   sends signal N to itself (delivered before the op ends)
//   check      a check point
//   key        waits for a key and prints "PROBE: key" with what came
//   handoff    hands over to this probe again; the ops of the program started
//              come from VX_PROBE_NEXT ("plain key", say)
//   print      prints "PROBE: running"
// Started by a hand-over, it takes MODE and ops from VX_PROBE_NEXT.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/program.h"
#include "common/runstate.h"
#include "platform/keyboard.h"
#include "screen/screen.h"
#include "services/services.h"

namespace {

using namespace vx;

std::vector<std::string> g_words;

void say(const std::string& line) {
    std::printf("PROBE: %s\n", line.c_str());
    std::fflush(stdout);
}

void steps() {
    if (g_words.empty()) {
        std::istringstream next(std::getenv("VX_PROBE_NEXT") ? std::getenv("VX_PROBE_NEXT") : "");
        for (std::string w; next >> w;) g_words.push_back(w);
    }
    if (g_words.empty()) end_program(2);
    int16_t result = 0;
    service_probe(run.display_kind, run.home_drive, run.screen_count, run.service_capacity, run.fast_row_ops,
                  run.service_value_5, run.service_value_6, result);
    if (result == 0) end_program(2);
    run.home_path = std::string(1, static_cast<char>('A' + run.home_drive)) + ":\\";
    run.session_mode = 1;
    if (g_words[0] == "services") {
        start_services();
    } else {
        service_bind(run.home_drive, result);
    }
    say("started " + g_words[0]);
    for (size_t i = 1; i < g_words.size(); ++i) {
        const std::string& op = g_words[i];
        if (op.starts_with("signal:")) {
            ::kill(::getpid(), std::atoi(op.c_str() + 7));
        } else if (op == "check") {
            check_point();
        } else if (op == "key") {
            const Key key = key_wait();
            say(key.end_of_input ? "key end of input" : "key " + std::to_string(key.scan));
        } else if (op == "handoff") {
            start_program("prog_interrupt_probe");
        } else if (op == "print") {
            say("running");
        }
    }
    say("done");
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) g_words.emplace_back(argv[i]);
    return vx::run_program("VX-TST", argc, argv, steps);
}
