// Program start on this host.
//
// A program of the suite replaces the running process (exec). Before that, the
// shutdown hooks run (the screen service saves its state, the keyboard passes
// on what is left of its script, the console restores the terminal) and every
// file is closed. The same hooks run at every other way out of a program.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The program's own name (VX-MENU, VX-GEN, ...) and its command tail (the
// arguments after the name, joined by blanks, as DOS passes them).
void set_program_identity(std::string_view name, int argc, char** argv);
const std::string& program_name();
const std::string& command_tail();

// Hooks run once, most recently registered first, by run_shutdown_hooks().
void register_shutdown_hook(std::function<void()> hook);
void run_shutdown_hooks();

// The variable that carries the host path of the hand-off file.
inline constexpr const char* HANDOFF_VARIABLE = "VX_HANDOFF";

// The variable that may name a folder of programs looked in before the
// suite's own folder (an absolute path; anything else is not looked in).
inline constexpr const char* PROGRAMS_VARIABLE = "VX_PROGRAMS";

// Hands over to program `name`: finds it by its absolute path in VX_PROGRAMS's
// folder or else in the folder of the running executable, never in the
// current directory (a bare name only; a directory is no program), runs the shutdown hooks, closes every file and flushes standard
// output, then writes the bytes that `record` gives (called only now, so that what the hooks leave is carried) to the
// hand-off file `handoff_name` (a DOS name), puts its host path into
// VX_HANDOFF and replaces the process. Returns false, with no hand-off file
// left behind and VX_HANDOFF dropped, when the program cannot be started; the
// hooks have not run then unless the exec itself failed. A hand-off file that
// cannot be written raises its run-time error (nothing of it stays behind);
// so does a shutdown hook that fails, before anything is written (the hooks
// after it stay for the program's way out).
bool exec_with_handoff(std::string_view name, std::string_view handoff_name,
                       const std::function<std::vector<uint8_t>()>& record);

// A process that runs the programs of its chain as calls (vx solve's chain
// in one process): `replace(name)` is called where the exec would be, once
// the hooks have run, the files are closed and the hand-off file is written
// and named by VX_HANDOFF; it runs program `name` in this process and does
// not return, or returns false at once for a program it does not run (the
// exec then goes ahead). nullptr: every hand-over is an exec.
void set_program_replacement(bool (*replace)(std::string_view name));

// True while exec_with_handoff runs the shutdown hooks for a hand-over: the
// next program takes the terminal as this one leaves it. False at every other
// way out, where the program ends and the shell goes on below its screen.
bool hand_over_in_progress();

enum class HandoffTake {
    none,        // no VX_HANDOFF: a fresh start
    taken,       // `bytes` holds the whole file
    unreadable,  // VX_HANDOFF names a file that cannot be read
    link,        // VX_HANDOFF names a symbolic link: not followed, left as it is
};

// Takes over the hand-off file named by VX_HANDOFF: reads it whole into
// `bytes`, drops the variable, and deletes the file when it starts with
// `magic` (a file that is not a hand-off file is never deleted). `where` gets
// the host path for messages.
HandoffTake take_handoff(std::string_view magic, std::vector<uint8_t>& bytes, std::string& where);

// Runs the suite program `name` (found as exec_with_handoff finds it) as a child
// process with `args` as its arguments and waits for it to end: the command
// processor's way of starting a program. No shell sees the words. Returns
// false, with the reason in `error`, when it could not be started; otherwise
// `exit_status` gets the status it ended with (128 + the signal that ended it)
// and `end_signal` (when given) the signal that ended it, or 0 when it exited.
// A program that a signal ended had no way out of its own: the terminal's
// modes as they were before it started come back, and its screen's colours
// and hidden cursor are reset, so that the terminal is usable again.
bool run_program_and_wait(std::string_view name, const std::vector<std::string>& args, std::string& error,
                          int& exit_status, int* end_signal = nullptr);

// How a signal that ended a program is named in a line ("signal 9 (Killed)").
std::string signal_description(int signal);

// Runs a host program (`words`: its name, found on PATH, then its arguments)
// as a child process and waits for it to end, with the terminal's modes saved
// before and restored after it: how the command processor starts the
// planner's editor. No shell sees the words. Returns false, with the reason in
// `error`, when it could not be started.
bool run_host_command_and_wait(const std::vector<std::string>& words, std::string& error);

// The directory of the running executable.
std::string executable_directory();

}  // namespace vx
