// A session program stand-in that asks for return trips through the command
// processor, as the suite's session program does before it edits a file.
//
// Each run prints its codes line. While fewer than TRIPS return trips have
// been made (swap_word counts them: it travels in the swap file), it saves
// the swap file of an application session, writes CONTINUE.BAT with the same
// text every time ("VX-MENU") and ends; after the last trip it ends without
// a batch file, which ends the session.
#include <cstdio>

#include "common/file_set.h"
#include "common/program.h"
#include "common/runstate.h"
#include "common/swap.h"
#include "platform/files.h"
#include "session/standin.h"

namespace {

constexpr int TRIPS = 2;

void steps() {
    std::printf("%s swap_word=%d\n", vx::standin_codes_line("VX-STR").c_str(), vx::run.swap_word);
    std::fflush(stdout);
    if (vx::run.swap_word >= TRIPS) vx::end_program(0);
    vx::run.session_mode = 1;
    vx::run.swap_word = static_cast<int16_t>(vx::run.swap_word + 1);
    vx::save_swap();
    vx::TextWriter batch;
    batch.create(vx::FILE_CONTINUE);
    batch.write_line("VX-MENU");
    batch.close();
    vx::end_program(0);
}

}  // namespace

int main(int argc, char** argv) { return vx::run_program("VX-STR", argc, argv, steps); }
