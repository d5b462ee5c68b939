// The frame of every program of the suite: start, error trap, hand-over, end.
//
//   shell or exec --run_program--> receive_handoff --> steps()
//   steps() --start_program--> (exec) next program         never returns
//   steps() --end_program / return--> command processor
//   run-time error --> error trap (abort box, silent end, ...) --> as above
//
// A run-time error (RuntimeError, platform/errors.h) raised anywhere in the
// steps reaches the trap that the program installed with set_error_trap.
// Without a trap the message goes to standard error and the exit status is 1;
// a trap that returns ends the program with exit status 1 and no message. A
// fault that is no run-time error (a host library failure) bypasses the trap
// and ends the program with "internal error" on standard error. A
// run-time error raised while the trap itself runs (its hand-over could not
// start the next program) does not go round again: the terminal is restored,
// the message goes to standard error with the program's name, and the program
// exits with status 1. The same holds for a shutdown hook that fails when the
// program hands over or ends (the screen state cannot be saved): that is a
// run-time error of the program, never lost and never an exit status of 0.
#pragma once

#include <string>
#include <string_view>

namespace vx {

using ErrorTrap = void (*)(int number);

// Runs a program: records its name and command tail, takes over the run record
// from the hand-off (or starts with every field zero and empty), then runs its
// steps. Returns the exit status.
int run_program(std::string_view name, int argc, char** argv, void (*steps)());

// Installs the error trap; nullptr restores the default (message on standard
// error, exit status 1).
void set_error_trap(ErrorTrap trap);

// Closes every file, writes the run record to the hand-off file and starts
// program `name` in place of this one. Never returns: a program that cannot be
// started is run-time error 53 of the program that asked for it.
[[noreturn]] void start_program(std::string_view name);

// Ends the program normally (back to the command processor). A shutdown hook
// that raises a run-time error (the screen state cannot be saved) turns the
// end into that error: the trap takes it, or standard error and status 1.
[[noreturn]] void end_program(int exit_status = 0);

// The program's end where the next program of its chain runs in this same
// process (a batch chain in one process): as at an exec, the run's hold of
// the installation stays open for that program and no error trap is left.
void leave_program_in_place();

// Runs every shutdown hook that is left; a hook's run-time error goes to
// standard error and the others still run (the last ways out of a program).
void finish_shutdown_hooks();

// The text of run-time error `number` with what failed, as standard error
// shows it ("run-time error 53 (NOSUCH.TXT: ...)").
std::string describe_error(int number, const std::string& detail);

}  // namespace vx
