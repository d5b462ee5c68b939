// Program start on this host.
//
// A program of the suite replaces the running process (exec). Before that, the
// shutdown hooks run (the screen service saves its state, the keyboard passes
// on what is left of its script, the console restores the terminal) and every
// file is closed. The same hooks run at every other way out of a program.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vx {

// The program's own name (VX-MENU, VX-GEN, ...) and its command tail (the
// arguments after the name, joined by blanks, as DOS passes them).
void set_program_identity(std::string_view name, int argc, char** argv);
const std::string& program_name();
const std::string& command_tail();

// Hooks run once, most recently registered first, by run_shutdown_hooks().
void register_shutdown_hook(std::function<void()> hook);
void run_shutdown_hooks();

// Replaces the process with the suite program `name`, found in the current
// directory or else beside the running executable. Runs the shutdown hooks and
// closes every file first. Returns only when the program cannot be started.
void exec_program(std::string_view name);

// The directory of the running executable.
std::string executable_directory();

}  // namespace vx
