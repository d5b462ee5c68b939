// vortaline: the command processor of a VORTALINE session. Run it in the
// installation's folder with VX_DRIVE_C set (the installation's own
// `vortaline` script does both); its arguments go to VX-MENU ("/0" for the
// utility operations). It ends with the exit status of the last program of
// the session (launcher.h), or 3 when another run holds the installation
// (a first argument --wait waits for it).
#include <string>
#include <vector>

#include "launcher/launcher.h"

#include <cstdio>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool wait = !args.empty() && args.front() == "--wait";
    if (wait) args.erase(args.begin());
    std::string refusal;
    if (!vx::take_session_lock(wait, refusal)) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return vx::INSTALLATION_IN_USE;
    }
    return vx::run_session(vx::terminal_launcher_host(), args).exit_status;
}
