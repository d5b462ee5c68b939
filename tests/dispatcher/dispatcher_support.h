// Shared helpers of the dispatcher's tests: temporary installations, the real
// programs run with a time limit, files read back byte for byte.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vxtest {

namespace fs = std::filesystem;

// A fresh temporary directory, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct RunResult {
    int status = -1;   // exit status; 124 when the time limit ended it
    std::string out;   // standard output
};

// Runs `program` (a path) in directory `dir` with extra environment settings
// and a time limit of 20 seconds; standard error goes to the test's own.
RunResult run_in(const fs::path& dir, const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env = {});

// A program of the build (VX_BIN_DIR).
std::string bin(const std::string& name);

// `vx install DIR options`; true when it succeeded.
bool install(const fs::path& dir, const std::vector<std::string>& options = {});

// Runs VX-MENU headless in an installation with the scripted keys.
RunResult run_menu(const fs::path& dir, const std::string& keys, const std::vector<std::string>& args = {},
                   const std::map<std::string, std::string>& env = {});

// `vx screens DIR`.
std::string screens(const fs::path& dir);
// The part of `vx screens` output that belongs to screen n.
std::string screen_block(const std::string& screens_output, int n);

std::string read_bytes(const fs::path& file);
void write_bytes(const fs::path& file, const std::string& bytes);

}  // namespace vxtest
