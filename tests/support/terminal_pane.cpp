#include "tests/support/terminal_pane.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <sstream>
#include <thread>

namespace vx::test {

namespace {

const char* TMUX = "/usr/bin/tmux";

std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// A fresh folder for a pane's sockets, only the test's user may enter.
std::string socket_folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/vxpane-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

}  // namespace

std::string shell_quoted(const std::string& s) {
    std::string out = "'";
    // A quote cannot be escaped inside single quotes, so the string is closed, an escaped quote
    // added and the string reopened: it's becomes 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

TerminalPane::TerminalPane() : folder_(socket_folder()), socket_(folder_ + "/server-0") {}

TerminalPane::~TerminalPane() {
    stop();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

void TerminalPane::stop() {
    // The server's socket file goes with it.
    tmux("kill-server 2>/dev/null");
    ::unlink(socket_.c_str());
}

bool TerminalPane::available() { return ::access(TMUX, X_OK) == 0; }

std::string TerminalPane::tmux(const std::string& args) {
    return command_output(std::string(TMUX) + " -S " + shell_quoted(socket_) + " " + args);
}

void TerminalPane::start(const std::string& command) {
    socket_ = folder_ + "/server-" + std::to_string(starts_++);
    // As run_child does: stand-ins put into the folder the command goes to
    // are found through VX_PROGRAMS.
    const std::string programs_follow_cd = "cd() { command cd \"$@\" && VX_PROGRAMS=\"$PWD\" && export VX_PROGRAMS; }; ";
    tmux("-f /dev/null new-session -d -x 80 -y 25 " + shell_quoted(programs_follow_cd + command));
    tmux("set-option -g remain-on-exit on");
}

void TerminalPane::keys(const std::string& names) { tmux("send-keys " + names); }

std::vector<std::string> TerminalPane::rows() {
    std::vector<std::string> lines;
    std::istringstream in(tmux("capture-pane -p"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Pads or cuts to 25, so callers can index rows 0 to 24 even when the capture gave nothing.
    lines.resize(25);
    return lines;
}

std::vector<std::string> TerminalPane::wait_until(const std::function<bool(const std::vector<std::string>&)>& done,
                                                  double seconds) {
    // A loaded machine (the whole test suite runs in parallel) can hold a
    // program up for seconds: the wait is long, and ends as soon as the
    // screen is there.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    std::vector<std::string> now;
    do {
        now = rows();
        if (done(now)) return now;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return now;
}

std::vector<std::string> TerminalPane::wait_for(const std::string& text) {
    // Rows are searched one by one, so text that wraps onto a second row is not found.
    return wait_until([&](const std::vector<std::string>& now) {
        for (const std::string& r : now)
            if (r.find(text) != std::string::npos) return true;
        return false;
    });
}

std::string TerminalPane::joined(const std::vector<std::string>& rows) {
    std::string out;
    for (size_t i = 0; i < rows.size(); ++i) out += std::to_string(i + 1) + "|" + rows[i] + "\n";
    return out;
}

}  // namespace vx::test
