#include "dispatcher_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace vxtest {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vxmenu-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string bin(const std::string& name) { return (fs::path(VX_BIN_DIR) / name).string(); }

RunResult run_in(const fs::path& dir, const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env) {
    RunResult result;
    // The child's environment: ours without any hand-off, plus the settings.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (key == "VX_HANDOFF" || env.count(key) != 0) continue;
        environment.push_back(entry);
    }
    for (const auto& [key, value] : env) environment.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    const fs::path out_file = dir / ".test-stdout";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    const int err = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return result;

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            result.status = 124;
            result.out = read_bytes(out_file);
            fs::remove(out_file);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = read_bytes(out_file);
    fs::remove(out_file);
    return result;
}

bool install(const fs::path& dir, const std::vector<std::string>& options) {
    std::vector<std::string> args = {"install", dir.string()};
    args.insert(args.end(), options.begin(), options.end());
    return run_in(dir.parent_path(), bin("vx"), args).status == 0;
}

RunResult run_menu(const fs::path& dir, const std::string& keys, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> all = {{"VX_DRIVE_C", (dir / "C").string()},
                                              {"VX_DISPLAY", "none"},
                                              {"VX_SOUND", "off"},
                                              {"VX_KEYS", keys}};
    for (const auto& [k, v] : env) all[k] = v;
    return run_in(dir, bin("VX-MENU"), args, all);
}

std::string screens(const fs::path& dir) { return run_in(dir, bin("vx"), {"screens", dir.string()}).out; }

std::string screen_block(const std::string& out, int n) {
    const std::string head = "screen " + std::to_string(n) + " (";
    const size_t start = out.find(head);
    if (start == std::string::npos) return {};
    const size_t end = out.find("\nscreen " + std::to_string(n + 1) + " (", start);
    return out.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vxtest
