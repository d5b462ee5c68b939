#include "tests/services/services_harness.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vx::test {

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string shell_word(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

std::string make_temp_dir(const std::string& tag) {
    std::string pattern = (fs::temp_directory_path() / ("vx-services-" + tag + "-XXXXXX")).string();
    char* made = ::mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

std::string bin_program(const std::string& name) { return (fs::path(VX_BIN_DIR) / name).string(); }

ChildResult run_child(const std::string& command, const Environment& env, const std::string& cwd,
                      int limit_seconds) {
    const std::string scratch = make_temp_dir("child");
    const fs::path out = fs::path(scratch) / "out", err = fs::path(scratch) / "err";
    std::string line = "cd " + shell_word(cwd) + " && env -u VX_HANDOFF VX_DISPLAY=none VX_SOUND=off";
    for (const auto& [name, value] : env) line += " " + name + "=" + shell_word(value);
    line += " timeout -k 5 " + std::to_string(limit_seconds) + " " + command + " </dev/null >" +
            shell_word(out.string()) + " 2>" + shell_word(err.string());
    ChildResult r;
    const int raw = std::system(line.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_file(out);
    r.err = read_file(err);
    fs::remove_all(scratch);
    return r;
}

bool install(const std::string& dir, const std::string& options, std::string& output) {
    const ChildResult r = run_child(shell_word(bin_program("vx")) + " install " + shell_word(dir) + " " + options, {}, dir);
    output = r.out + r.err;
    return r.status == 0;
}

bool load_screens(const std::string& dir, ServiceState& state) {
    const std::string bytes = read_file(fs::path(dir) / "C" / SCREEN_STATE_FILE_NAME);
    return decode_service_state(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), state);
}

std::string row_text(const ServiceState& state, int page, int row) {
    return page_row_text(state.pages[page], row);
}

}  // namespace vx::test
