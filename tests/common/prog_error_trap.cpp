// Test program: raises a run-time error in its steps and shows what the
// program frame does with it.
//   prog_error_trap trap      a trap that prints the number and returns
//   prog_error_trap none      no trap installed
//   prog_error_trap failing   a trap that raises a second run-time error
//   prog_error_trap hand_over  a trap that hands over to VX-STR
//   prog_error_trap internal  a fault that is no run-time error
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "common/program.h"
#include "common/runstate.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace {

const char* g_mode = "";

void printing_trap(int number) { std::printf("trap: run-time error %d\n", number); }
void failing_trap(int) { vx::raise_error(vx::ERR_DEVICE_IO, "the trap's own failure"); }
void hand_over_trap(int number) {
    vx::run.handoff_code = static_cast<int16_t>(number);
    vx::start_program("VX-STR");
}

void steps() {
    if (std::strcmp(g_mode, "trap") == 0) vx::set_error_trap(printing_trap);
    if (std::strcmp(g_mode, "failing") == 0) vx::set_error_trap(failing_trap);
    if (std::strcmp(g_mode, "hand_over") == 0) vx::set_error_trap(hand_over_trap);
    if (std::strcmp(g_mode, "internal") == 0) throw std::runtime_error("a host fault");
    vx::TextReader missing;
    missing.open("NOSUCH.TXT");  // run-time error 53
    std::printf("not reached\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) g_mode = argv[1];
    return vx::run_program("PROG-TRAP", argc, argv, steps);
}
