// vortaline: the command processor of a VORTALINE session. Run it in the
// installation's folder with VX_DRIVE_C set (the installation's own
// `vortaline` script does both); its arguments go to VX-MENU ("/0" for the
// utility operations). It ends with the exit status of the last program of
// the session (launcher.h).
#include <string>
#include <vector>

#include "launcher/launcher.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return vx::run_session(vx::terminal_launcher_host(), args).exit_status;
}
