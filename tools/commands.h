// The subcommands of the `vx` command. Each takes the arguments after its name
// and returns the exit status.
#pragma once

#include <string>
#include <vector>

namespace vx {

using Args = std::vector<std::string>;

// The exit status of `vx` and of every subcommand.
inline constexpr int EXIT_OPTIMAL = 0;      // solved to an optimum (for the other commands: done)
inline constexpr int EXIT_FAILED = 1;       // the work could not be done (an installation, a file)
inline constexpr int EXIT_USAGE = 2;        // bad usage, or a model that cannot be read
inline constexpr int EXIT_BUSY = 3;         // another run holds the installation (its line names it)
inline constexpr int EXIT_INFEASIBLE = 10;  // the model has no feasible solution
inline constexpr int EXIT_UNBOUNDED = 20;   // the objective is unbounded
inline constexpr int EXIT_ABORTED = 30;     // the run was aborted, or the model is too large for the system
inline constexpr int EXIT_TOO_LARGE = EXIT_ABORTED;  // the same status, as the import names its finding

int vx_install(const Args& args);
int vx_screens(const Args& args);
int vx_dump(const Args& args);
int vx_solve(const Args& args);
int vx_import(const Args& args);
int vx_export(const Args& args);

// The usage texts of the commands that have their own.
const char* solve_usage();
const char* import_usage();
const char* export_usage();

}  // namespace vx
