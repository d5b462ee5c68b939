/*
 * Fills in the description of a child process for a program of an installation; VX-MENU is run
 * from that same description, so both get the installation folder, the cleared hand-off and the
 * time limit.
 */
#include "dispatcher_support.h"

namespace vx::test {

Child session_program(const std::filesystem::path& dir, const std::string& program,
                      const std::vector<std::string>& args, const Environment& env) {
    Child child;
    child.program = program;
    child.args = args;
    child.env = env;
    child.unset = {"VX_HANDOFF"};
    child.cwd = dir;
    child.time_limit = 20;
    return child;
}

ChildResult run_menu(const std::filesystem::path& dir, const std::string& keys,
                     const std::vector<std::string>& args, const Environment& env) {
    Environment all = {{"VX_DRIVE_C", (dir / "C").string()},
                       {"VX_DISPLAY", "none"},
                       {"VX_SOUND", "off"},
                       {"VX_KEYS", keys}};
    // Appending `env` after the defaults lets a caller replace each of them, VX_KEYS included.
    all.insert(all.end(), env.begin(), env.end());  // the later setting of a name wins
    return run_child(session_program(dir, bin_path("VX-MENU"), args, all));
}

}  // namespace vx::test
