// What the tests of the services share: temporary installations and child
// programs run with a time limit.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "screen/service_state.h"

namespace vx::test {

using Environment = std::vector<std::pair<std::string, std::string>>;

struct ChildResult {
    int status = -1;  // exit status; 124 when the time limit ended it
    std::string out;
    std::string err;
};

// A fresh, empty directory under the system's temporary directory.
std::string make_temp_dir(const std::string& tag);

// Runs `command` (a shell command line) in `cwd` with the variables of `env`
// added, headless and silent, ended after `limit_seconds`.
ChildResult run_child(const std::string& command, const Environment& env, const std::string& cwd,
                      int limit_seconds = 60);

// `vx install DIR` with extra options; false (with the output) on failure.
bool install(const std::string& dir, const std::string& options, std::string& output);

// The saved state of the screens of installation `dir` (DIR/C/VXSCREEN.DAT).
bool load_screens(const std::string& dir, ServiceState& state);

// Row `row` (1 to 25) of a page, without trailing blanks.
std::string row_text(const ServiceState& state, int page, int row);

// The program in the build's bin directory.
std::string bin_program(const std::string& name);

// A shell word: the text in single quotes.
std::string shell_word(const std::string& text);

}  // namespace vx::test
