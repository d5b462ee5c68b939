// Running a program of the build as a child, with its own environment, a
// working directory and a time limit, and collecting what it printed.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vx::test {

struct ChildResult {
    bool finished = false;  // false: killed after the time limit
    int exit_status = -1;   // when it exited
    int signal = 0;         // when a signal ended it
    std::string out, err;
};

// Runs `program` (a path) with `args` in `directory`. The environment is this
// process's with VX_DISPLAY=none and VX_SOUND=off, then `env` on top (a value
// of "\x01unset" removes the variable). Without `capture` its output goes to
// /dev/null (for a child that leaves a daemon behind, as tmux does).
ChildResult run_child(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const std::filesystem::path& directory,
                      double time_limit_seconds = 20, bool capture = true);

inline const char* UNSET = "\x01unset";

// A fresh directory under the system's temporary directory, removed by the
// destructor.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
};

std::string read_file(const std::filesystem::path& p);

}  // namespace vx::test
