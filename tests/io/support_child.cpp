/*
 * Starts a program with fork and execve, gathers its two output streams through pipes under one
 * deadline, and turns the wait status into a ChildResult. The environment is assembled in the
 * parent as strings, and the child just points at its copy of them. With capture, the end of both
 * pipes leads to the final wait; without it, the exit of the child itself is polled for. The
 * temporary directory and the file reader serve the same tests: one gives the child a place to
 * work, the other reads back what it left there.
 */
#include "tests/io/support_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace vx::test {

namespace fs = std::filesystem;

ChildResult run_child(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const fs::path& directory,
                      double time_limit_seconds, bool capture) {
    // Three layers, later ones winning: the inherited environment, the two defaults, then `env`. A
    // caller that passes VX_DISPLAY=terminal therefore replaces the "none" set here.
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // Splits at the first '=', so a value that contains '=' itself stays whole. An entry
        // without one is dropped.
        if (eq) all[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    all["VX_DISPLAY"] = "none";
    all["VX_SOUND"] = "off";
    for (const auto& [k, v] : env) {
        if (v == UNSET)
            all.erase(k);
        else
            all[k] = v;
    }
    // These strings own the text that envp points into, so they must not change once the pointers
    // are taken.
    std::vector<std::string> env_text;
    for (const auto& [k, v] : all) env_text.push_back(k + "=" + v);

    int out_pipe[2], err_pipe[2];
    ChildResult r;
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null_out = ::open("/dev/null", O_WRONLY);
        ::dup2(capture ? out_pipe[1] : null_out, 1);
        ::dup2(capture ? err_pipe[1] : null_out, 2);
        ::close(out_pipe[1]);
        ::close(err_pipe[1]);
        ::close(null_out);
        const int null_in = ::open("/dev/null", O_RDONLY);
        ::dup2(null_in, 0);
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        // The child leaves through _exit, which skips the exit handlers and stdio buffers copied
        // from the parent. Status 126 means the directory could not be entered, 127 that the
        // program could not be started.
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(time_limit_seconds);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_pipes = 2;
    if (!capture) {
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        fds[0].fd = fds[1].fd = -1;
        open_pipes = 0;
        for (;;) {
            int status = 0;
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                r.finished = true;
                if (WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
                if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
                return r;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return r;
            }
            ::poll(nullptr, 0, 10);
        }
    }
    bool killed = false;
    while (open_pipes > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        // A timeout or an interrupted poll goes back to the deadline check, which decides whether
        // to kill.
        if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A closed write end may be reported as POLLHUP without POLLIN. It must still be read,
            // because the read of 0 bytes is what retires the pipe.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(fds[i].fd);
                // poll ignores a negative descriptor, so the other pipe can go on alone.
                fds[i].fd = -1;
                --open_pipes;
            } else {
                (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.finished = !killed;
    if (WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vx-io-XXXXXX").string();
    // mkdtemp writes the real name over the X characters in place. When it fails, path stays empty
    // and the destructor removes nothing.
    if (::mkdtemp(pattern.data())) path = pattern;
}

TempDir::~TempDir() {
    // With an error code, remove_all reports a file system error without throwing out of the
    // destructor.
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, just as an empty
// file does.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace vx::test
