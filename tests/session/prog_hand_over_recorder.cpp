// A helper of the end-to-end tests: put in an installation's folder as VX-STR,
// VX-UTL or VX-PS4, it receives the hand-off, prints the codes it received on
// one line, as the suite's programs do headless, and ends at once, touching no
// screen and no file. A test then sees what the program before it handed
// over, and the screens as that program left them.
#include <string>

#include "common/program.h"
#include "session/standin.h"

int main(int argc, char** argv) {
    std::string self = argc > 0 ? argv[0] : "VX-STR";
    const size_t slash = self.find_last_of('/');
    if (slash != std::string::npos) self = self.substr(slash + 1);
    return vx::run_program(self, argc, argv, vx::run_standin_steps);
}
