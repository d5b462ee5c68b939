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

}  // namespace vx
