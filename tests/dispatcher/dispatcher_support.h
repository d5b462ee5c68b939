// What the dispatcher's end-to-end tests add to the shared test support: the
// programs of an installation started as its session starts them, and
// VX-MENU run headless with scripted keys.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child.h"

namespace vx::test {

// `program` (a path, or a program of VX_BIN_DIR) started in the directory of
// installation `dir` with `args` and the extra environment `env`, without a
// hand-off this process may have been given; ended after 20 seconds.
Child session_program(const std::filesystem::path& dir, const std::string& program,
                      const std::vector<std::string>& args = {}, const Environment& env = {});

// VX-MENU of the build run headless in installation `dir` with the scripted
// keys: its drive C, no display, no sound; `env` may override any of them.
ChildResult run_menu(const std::filesystem::path& dir, const std::string& keys,
                     const std::vector<std::string>& args = {}, const Environment& env = {});

}  // namespace vx::test
