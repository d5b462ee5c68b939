// The subcommands of the `vx` command. Each takes the arguments after its name
// and returns the exit status.
#pragma once

#include <string>
#include <vector>

namespace vx {

using Args = std::vector<std::string>;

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
