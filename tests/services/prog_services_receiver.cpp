// Receives the hand-off of an aborted test program in the place of VX-STR or
// VX-UTL and prints the fields the abort leaves: one line
// "RECEIVED: handoff_code=.. return_flag=.. tune_state=.. countdown=.. screen_line=a,b,..
// keys=[the key script it was given]".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/program.h"
#include "common/runstate.h"

namespace {

void steps() {
    std::string lines;
    for (int k = 1; k <= vx::run.screen_count && k <= 10; ++k) {
        if (k > 1) lines += ',';
        lines += std::to_string(vx::run.screen_line[k]);
    }
    const char* keys = std::getenv("VX_KEYS");
    std::printf("RECEIVED: handoff_code=%d return_flag=%d tune_state=%d countdown=%g screen_line=%s keys=[%s]\n",
                vx::run.handoff_code, vx::run.return_flag, vx::run.tune_state, double(vx::run.countdown),
                lines.c_str(), keys ? keys : "");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) { return vx::run_program("VX-STR", argc, argv, steps); }
