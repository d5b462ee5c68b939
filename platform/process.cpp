#include "platform/process.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/files.h"

namespace vx {
namespace fs = std::filesystem;

namespace {
std::string g_name;
std::string g_tail;
std::vector<std::function<void()>>& hooks() {
    static std::vector<std::function<void()>> list;
    return list;
}
}  // namespace

void set_program_identity(std::string_view name, int argc, char** argv) {
    g_name = std::string(name);
    g_tail.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) g_tail += ' ';
        g_tail += argv[i];
    }
}

const std::string& program_name() { return g_name; }
const std::string& command_tail() { return g_tail; }

void register_shutdown_hook(std::function<void()> hook) { hooks().push_back(std::move(hook)); }

void run_shutdown_hooks() {
    auto& list = hooks();
    while (!list.empty()) {
        auto hook = std::move(list.back());
        list.pop_back();
        hook();
    }
}

std::string executable_directory() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return self.parent_path().string();
}

void exec_program(std::string_view name) {
    std::vector<fs::path> candidates = {fs::current_path() / std::string(name),
                                        fs::path(executable_directory()) / std::string(name)};
    fs::path chosen;
    for (const auto& c : candidates) {
        if (::access(c.c_str(), X_OK) == 0) {
            chosen = c;
            break;
        }
    }
    if (chosen.empty()) return;
    run_shutdown_hooks();
    close_all_files();
    const std::string arg0(name);
    char* argv[] = {const_cast<char*>(arg0.c_str()), nullptr};
    ::execv(chosen.c_str(), argv);
}

}  // namespace vx
