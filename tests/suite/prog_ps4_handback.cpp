// A helper of the end-to-end tests: put in an installation's folder as
// VX-PS4, it keeps the after-optimizer program's contract and nothing more:
// it receives the optimizer's hand-over and hands it on unchanged, to VX-STR
// inside an application session and to VX-UTL otherwise.
#include "common/program.h"
#include "common/runstate.h"

namespace {

void hand_back() {
    vx::start_program(vx::run.session_mode > 0 && vx::run.session_mode < 10 ? "VX-STR" : "VX-UTL");
}

}  // namespace

int main(int argc, char** argv) { return vx::run_program("VX-PS4", argc, argv, hand_back); }
