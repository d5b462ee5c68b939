// Runs a program of bin/ as a child process with a guard against hanging:
// standard output and standard error are collected, standard input is empty,
// and a child that has not ended after `timeout_seconds` is killed.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vxtest {

struct ChildResult {
    int exit_status = -1;  // the exit status, or -1 when it ended otherwise
    bool timed_out = false;
    std::string out;
    std::string err;
};

struct ChildSpec {
    std::string program;                                    // name in VX_BIN_DIR, or a path
    std::vector<std::string> args;                          // after the program name
    std::string cwd;                                        // empty: the current directory
    std::vector<std::pair<std::string, std::string>> env;   // variables set for the child
    std::vector<std::string> unset;                         // variables removed for the child
    int timeout_seconds = 60;
};

ChildResult run_child(const ChildSpec& spec);

// The path of program `name` in VX_BIN_DIR.
std::string bin_path(const std::string& name);

// A fresh empty directory under the system's temporary directory, removed by
// the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// File helpers for tests.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool exists(const std::string& path);

}  // namespace vxtest
