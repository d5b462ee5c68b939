// A real terminal for tests: an 80 x 25 tmux pane of a tmux server of its
// own (its socket in a folder of its own, made for the pane and removed with
// it, so that no other test and no other tmux user shares it), a shell
// command run in it, keys sent as a terminal sends them, the pane's text read
// back. Every wait is on what the pane shows, with a generous limit, so that
// a loaded machine only makes a test slower. Tests skip when tmux is not
// installed.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vx::test {

class TerminalPane {
public:
    TerminalPane();
    ~TerminalPane();
    TerminalPane(const TerminalPane&) = delete;
    TerminalPane& operator=(const TerminalPane&) = delete;

    static bool available();  // tmux is on the machine

    // Runs `command` (a shell command line) in a fresh 80 x 25 pane; the
    // pane stays when it ends.
    void start(const std::string& command);
    // Ends the pane and its server (before a second start, which gets a
    // server of its own: a server that is still going away cannot take it).
    void stop();
    // tmux send-keys with these arguments (tmux key names: C-c, Enter, F2).
    void keys(const std::string& names);
    // The 25 rows of the pane as text.
    std::vector<std::string> rows();
    // Waits (at most `seconds`) until the rows satisfy `done`; the rows then.
    std::vector<std::string> wait_until(const std::function<bool(const std::vector<std::string>&)>& done,
                                        double seconds = 60);
    // Waits until some row shows `text`.
    std::vector<std::string> wait_for(const std::string& text);
    // The rows numbered "1|..." one per line, for messages.
    static std::string joined(const std::vector<std::string>& rows);

private:
    std::string tmux(const std::string& args);
    std::string folder_;  // the pane's own folder for its servers' sockets
    int starts_ = 0;      // servers started so far
    std::string socket_;  // the current server's socket (a path in folder_)
};

// `s` quoted for a POSIX shell.
std::string shell_quoted(const std::string& s);

}  // namespace vx::test
