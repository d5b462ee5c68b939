/*
 * Runs a program as a child process for a test, feeds it input, collects its output and reports
 * how it ended. The argument and environment strings are built before the fork, the pipes connect
 * both sides, and one loop either moves data through them or, with output discarded, polls for the
 * exit. Both loops share one deadline, past which the child's process group is killed. The child
 * is then reaped and its status put into the result.
 */
#include "tests/support/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace vx::test {

namespace {

// Later steps override earlier ones: the inherited variables, the suite's defaults, the child's
// own settings, then the removals. A name in both env and unset therefore ends up absent.
std::vector<std::string> child_environment(const Child& child) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e != nullptr; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq != nullptr) all[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    all["VX_DISPLAY"] = "none";
    all["VX_SOUND"] = "off";
    // Programs of the suite are found in the build's folder only; the tests
    // that put a stand-in into the child's folder find it there through
    // VX_PROGRAMS (a test of the lookup itself removes it).
    std::error_code ec;
    // Made absolute here because the child changes to cwd before it starts the program, and a
    // relative folder would then be resolved from the wrong place.
    const std::filesystem::path folder = child.cwd.empty() ? std::filesystem::current_path(ec) : child.cwd;
    all["VX_PROGRAMS"] = std::filesystem::absolute(folder, ec).string();
    for (const auto& [name, value] : child.env) all[name] = value;
    for (const auto& name : child.unset) all.erase(name);
    std::vector<std::string> text;
    for (const auto& [name, value] : all) text.push_back(name + "=" + value);
    return text;
}

// The -1 left behind makes a second call harmless and lets poll skip the entry.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A child ends by exit or by signal, so only one field is set and the other keeps its initial
// value.
void take_status(int status, ChildResult& r) {
    if (WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
}

}  // namespace

std::string bin_path(const std::string& name) { return std::string(VX_BIN_DIR) + "/" + name; }

std::vector<std::string> split_words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

ChildResult run_child(const Child& child) {
    // A bare name is taken from the build's folder; one with a slash is used as given.
    const std::string path = child.program.find('/') == std::string::npos ? bin_path(child.program) : child.program;
    std::vector<std::string> argv_text = {child.program};
    argv_text.insert(argv_text.end(), child.args.begin(), child.args.end());
    std::vector<std::string> env_text = child_environment(child);
    // These arrays point into the strings of argv_text and env_text, which must stay alive and
    // unchanged until the exec.
    std::vector<char*> argv, envp;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    const bool feed = !child.input.empty();
    const bool capture = child.output != Output::discard;
    const bool separate_err = child.output == Output::capture;
    int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1}, in_pipe[2] = {-1, -1};
    // Close-on-exec keeps spare pipe ends out of the program; holding the write end of its own
    // input, it would never see the end of it. The dup2 copies on 0, 1 and 2 stay open.
    if ((capture && ::pipe2(out_pipe, O_CLOEXEC) != 0) || (separate_err && ::pipe2(err_pipe, O_CLOEXEC) != 0) ||
        (feed && ::pipe2(in_pipe, O_CLOEXEC) != 0))
        throw std::runtime_error("pipe failed");

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    // The child leads its own process group, so a timeout also reaches programs it started in that
    // group. A failed chdir shows as exit status 126, a failed exec as 127.
    if (pid == 0) {
        ::setpgid(0, 0);
        const int null_fd = ::open("/dev/null", O_RDWR);
        ::dup2(feed ? in_pipe[0] : null_fd, 0);
        ::dup2(capture ? out_pipe[1] : null_fd, 1);
        ::dup2(separate_err ? err_pipe[1] : capture ? out_pipe[1] : null_fd, 2);
        if (!child.cwd.empty() && ::chdir(child.cwd.c_str()) != 0) ::_exit(126);
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    // While the parent held these write ends, its reads would never meet end of file.
    close_fd(in_pipe[0]);
    close_fd(out_pipe[1]);
    close_fd(err_pipe[1]);
    // A blocking write of long input could deadlock with a child that is itself waiting for its
    // output to be read.
    if (feed) ::fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);

    // A child that stops reading its input must not end this process.
    sigset_t pipe_signal, old_mask;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);

    ChildResult r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(child.time_limit);
    // The second kill covers a child that has not yet made its own group.
    const auto kill_child = [&] {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        r.timed_out = true;
    };
    size_t written = 0;
    int status = 0;
    bool reaped = false;
    if (capture) {
        pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_pipe[1], POLLOUT, 0}};
        std::string* sinks[2] = {&r.out, &r.err};
        // End of file on both outputs ends the loop, even with input still unwritten.
        while (fds[0].fd >= 0 || fds[1].fd >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                kill_child();
                break;
            }
            const int n = ::poll(fds, 3, static_cast<int>(left.count()));
            if (n < 0 && errno != EINTR) break;
            if (n <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[4096];
                const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
                // Only a read of 0 or a real error closes the pipe, since a hang-up can be
                // reported while data is still waiting.
                if (got > 0)
                    sinks[i]->append(buf, static_cast<size_t>(got));
                else if (got == 0 || errno != EINTR)
                    close_fd(fds[i].fd);
            }
            if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
                const ssize_t put = ::write(fds[2].fd, child.input.data() + written, child.input.size() - written);
                if (put > 0) written += static_cast<size_t>(put);
                // Closing after the last byte gives the child its end of input. If it has stopped
                // reading, the rest is dropped.
                if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == child.input.size()) {
                    close_fd(fds[2].fd);
                    // fds[2] was a copy of this descriptor; without the reset the close after the
                    // loops would hit the same number again.
                    in_pipe[1] = -1;
                }
            }
        }
        for (int i = 0; i < 2; ++i) close_fd(fds[i].fd);
        out_pipe[0] = err_pipe[0] = -1;
    } else {
        // With no output pipe to wait on, the exit is checked about every 10 ms and input is
        // written in between.
        for (;;) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                kill_child();
                break;
            }
            if (in_pipe[1] >= 0) {
                const ssize_t put = ::write(in_pipe[1], child.input.data() + written, child.input.size() - written);
                if (put > 0) written += static_cast<size_t>(put);
                if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == child.input.size())
                    close_fd(in_pipe[1]);
            }
            ::poll(nullptr, 0, 10);
        }
    }
    close_fd(in_pipe[1]);
    // Skipped when the loop above has already collected the status; otherwise this also reaps a
    // killed child.
    if (!reaped) ::waitpid(pid, &status, 0);
    take_status(status, r);

    // Take back a SIGPIPE the writes raised before the mask is restored.
    timespec now = {0, 0};
    // The zero timeout makes this return at once when no SIGPIPE is pending.
    while (::sigtimedwait(&pipe_signal, nullptr, &now) == SIGPIPE) {
    }
    ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    return r;
}

}  // namespace vx::test
