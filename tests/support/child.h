// Running a program of the build (or any program) as a child process: its
// arguments, environment, working directory and standard input are chosen by
// the test, its output is collected, and a child that has not ended within
// the time limit is killed together with its process group.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vx::test {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Where the child's standard output and standard error go.
enum class Output {
    capture,  // each into its own text of the result
    merged,   // both into `out`, in the order written
    discard,  // to /dev/null (a child that leaves a daemon holding them open)
};

struct Child {
    std::string program;             // a path, or (without a '/') a program of VX_BIN_DIR
    std::vector<std::string> args;   // after the program name, which is argv[0] as given
    Environment env;                 // set for the child, over VX_DISPLAY=none VX_SOUND=off
    std::vector<std::string> unset;  // removed from the child's environment
    std::filesystem::path cwd;       // empty: this process's current directory
    std::string input;               // standard input; empty: /dev/null
    double time_limit = 60;          // seconds
    Output output = Output::capture;
};

struct ChildResult {
    int exit_status = -1;    // the exit status, or -1 when it did not exit
    int signal = 0;          // the signal that ended it, or 0
    bool timed_out = false;  // killed after the time limit
    std::string out;
    std::string err;
};

ChildResult run_child(const Child& child);

// The path of program `name` in VX_BIN_DIR.
std::string bin_path(const std::string& name);

// The blank-separated words of `text` (no quoting), as arguments.
std::vector<std::string> split_words(const std::string& text);

}  // namespace vx::test
