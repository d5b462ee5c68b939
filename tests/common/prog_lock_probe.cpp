// Test program: a program of the suite that looks at the installation's lock
// from inside. Each of its steps prints one line
//
//   probe N: holder=<the words in VX.LCK> second=<busy|held> pid=<process>
//
// where `second` is what a second run taking the lock of the current folder
// now gets. The first step (plan_number 0) hands over to itself in its place
// (plan_number 1), so that the line of the second step shows what the
// program after a hand-over holds.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/program.h"
#include "common/runstate.h"
#include "platform/lock.h"

namespace {

std::string lock_words() {
    std::ifstream in(std::filesystem::current_path() / vx::INSTALLATION_LOCK_FILE, std::ios::binary);
    std::string words(std::istreambuf_iterator<char>(in), {});
    while (!words.empty() && words.back() == ' ') words.pop_back();
    return words;
}

void steps() {
    std::string why;
    vx::InstallationLock second;
    const auto got = second.take(std::filesystem::current_path(), "second run", false, why);
    second.release();
    std::printf("probe %d: holder=%s second=%s pid=%d\n", vx::run.plan_number + 1, lock_words().c_str(),
                got == vx::InstallationLock::Take::busy ? "busy" : "held", static_cast<int>(::getpid()));
    if (vx::run.plan_number == 0) {
        vx::run.plan_number = 1;
        vx::start_program("prog_lock_probe");
    }
}

}  // namespace

int main(int argc, char** argv) { return vx::run_program("PROG-PROBE", argc, argv, steps); }
