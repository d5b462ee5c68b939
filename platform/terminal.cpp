// The terminal itself: raw input, drawing, the window size, and the restore
// on every way out (normal end and hand-off through the console's shutdown
// hook, a fatal signal through the handlers here).
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/terminal.h"

namespace vx {

namespace {

constexpr int IN = STDIN_FILENO;
constexpr int OUT = STDOUT_FILENO;

// The state of the terminal while a program holds it.
struct TerminalState {
    bool open = false;           // raw input set and handlers installed
    bool have_saved = false;     // saved_modes holds the modes found at open
    termios saved_modes{};       // the modes to give back
    bool drawn = false;          // the cells have been drawn at least once
    bool too_small = false;      // the notice about the window size is up
    CellGrid shown{};            // what the terminal shows now (valid when drawn)
    uint8_t shown_border = 0;
    int rows = 0, columns = 0;   // the window size at the last draw
    bool input_ended = false;    // standard input reached its end
};
TerminalState t;

std::atomic<bool> resized{false};
// The terminal may no longer show what we drew (the window changed, or the
// shell had it while we were stopped): the next draw sends every cell.
std::atomic<bool> redraw_all{false};

// The sequence that gives the terminal back (colours reset, cursor shown at
// its place). Kept ready in one of two buffers so that a signal handler can
// send it without building anything.
struct RestoreText {
    char bytes[64];
    size_t length;
};
RestoreText restore_texts[2] = {{"\x1b[0m\x1b[?25h", 10}, {"\x1b[0m\x1b[?25h", 10}};
std::atomic<int> restore_current{0};
std::atomic<bool> restore_needs_output{false};

void set_restore_cursor(int row, int column) {
    const int next = 1 - restore_current.load();
    RestoreText& r = restore_texts[next];
    std::string s = "\x1b[0m\x1b[" + std::to_string(row) + ';' + std::to_string(column) + "H\x1b[?25h";
    std::memcpy(r.bytes, s.data(), s.size());
    r.length = s.size();
    restore_current.store(next);
}

// write() until everything is out; gives up on a terminal that is gone.
void send(const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(OUT, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
}
void send(const std::string& s) { send(s.data(), s.size()); }

// Async-signal-safe: only write() and tcsetattr().
void restore_from_signal() {
    if (restore_needs_output.load()) {
        const RestoreText& r = restore_texts[restore_current.load()];
        send(r.bytes, r.length);
    }
    if (t.have_saved) ::tcsetattr(IN, TCSANOW, &t.saved_modes);
}

// Ctrl-C, SIGTERM and SIGHUP are interrupts (interrupt.h): the program takes
// them at a safe place, or at once through terminal_restore_from_signal.
constexpr int FATAL_SIGNALS[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previous_actions[sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0]];
struct sigaction previous_tstp;
struct sigaction previous_winch;
bool handlers_installed = false;

void set_raw_modes() {
    if (!t.have_saved) return;
    termios raw = t.saved_modes;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(IN, TCSANOW, &raw);
}

void on_fatal_signal(int sig) {
    restore_from_signal();
    for (size_t i = 0; i < sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0]; ++i) {
        if (FATAL_SIGNALS[i] == sig) ::sigaction(sig, &previous_actions[i], nullptr);
    }
    ::raise(sig);  // delivered with the previous action once this handler returns
}

// Ctrl-Z: give the terminal back while stopped, take it again on return.
void on_stop_signal(int) {
    const int saved_errno = errno;
    restore_from_signal();
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    struct sigaction mine{};
    ::sigaction(SIGTSTP, &dfl, &mine);
    sigset_t unblock;
    ::sigemptyset(&unblock);
    ::sigaddset(&unblock, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(SIGTSTP);
    // continued
    ::sigaction(SIGTSTP, &mine, nullptr);
    set_raw_modes();
    if (restore_needs_output.load()) send("\x1b[?25l", 6);
    redraw_all.store(true);
    resized.store(true);
    errno = saved_errno;
}

void on_window_change(int) {
    redraw_all.store(true);
    resized.store(true);
}

// Installs `action` for `sig`, keeping the previous one in `previous`; a
// signal the program was started with ignored stays ignored (nohup, a shell's
// trap '' INT): it neither ends nor stops the program, so the terminal stays
// with it.
void take_signal(int sig, const struct sigaction& action, struct sigaction& previous) {
    ::sigaction(sig, nullptr, &previous);
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) return;
    ::sigaction(sig, &action, nullptr);
}

void install_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    struct sigaction sa{};
    sa.sa_handler = on_fatal_signal;
    ::sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0]; ++i) {
        take_signal(FATAL_SIGNALS[i], sa, previous_actions[i]);
    }
    struct sigaction stop{};
    stop.sa_handler = on_stop_signal;
    ::sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    take_signal(SIGTSTP, stop, previous_tstp);
    struct sigaction winch{};
    winch.sa_handler = on_window_change;
    ::sigemptyset(&winch.sa_mask);  // no SA_RESTART: a wait for a key wakes up to redraw
    ::sigaction(SIGWINCH, &winch, &previous_winch);
}

void remove_handlers() {
    if (!handlers_installed) return;
    handlers_installed = false;
    for (size_t i = 0; i < sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0]; ++i) {
        ::sigaction(FATAL_SIGNALS[i], &previous_actions[i], nullptr);
    }
    ::sigaction(SIGTSTP, &previous_tstp, nullptr);
    ::sigaction(SIGWINCH, &previous_winch, nullptr);
}

void window_size(int& rows, int& columns) {
    winsize ws{};
    if (::ioctl(OUT, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        columns = ws.ws_col;
    } else {
        rows = CONSOLE_ROWS;
        columns = CONSOLE_COLUMNS;
    }
}

// The words of `text` in lines of at most `columns` characters; a word
// longer than a line is cut into pieces.
std::vector<std::string> wrapped(const std::string& text, size_t columns) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        const size_t end = std::min(text.find(' ', at), text.size());
        std::string word = text.substr(at, end - at);
        at = end;
        while (!word.empty()) {
            const size_t room = line.empty() ? columns : (line.size() + 1 < columns ? columns - line.size() - 1 : 0);
            if (word.size() <= room) {
                line += (line.empty() ? "" : " ") + word;
                word.clear();
            } else if (!line.empty()) {
                lines.push_back(line);
                line.clear();
            } else {
                lines.push_back(word.substr(0, columns));
                word.erase(0, columns);
            }
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The last row (from 1) that holds a character other than a blank; 0 when
// every row is blank.
int last_written_row(const CellGrid& cells) {
    for (int r = CONSOLE_ROWS; r >= 1; --r) {
        for (const Cell& c : cells[static_cast<size_t>(r - 1)]) {
            if (c.ch != ' ' && c.ch != 0) return r;
        }
    }
    return 0;
}

void show_too_small_notice(int rows, int columns) {
    std::string out = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
    const std::vector<std::string> lines = terminal_notice_lines(rows, columns);
    for (size_t i = 0; i < lines.size(); ++i) out += "\x1b[" + std::to_string(i + 1) + ";1H" + lines[i];
    send(out);
}

}  // namespace

std::vector<std::string> terminal_notice_lines(int rows, int columns) {
    if (rows < 1 || columns < 1) return {};
    const size_t width = static_cast<size_t>(columns);
    const std::string size = std::to_string(columns) + " x " + std::to_string(rows);
    // The whole notice, then shorter ones, the first that fits.
    const std::string texts[] = {
        "VORTALINE needs a window of 80 x 25; this one is " + size + ". Please enlarge it.",
        "VORTALINE needs 80 x 25, this is " + size + ": please enlarge it.",
        "VORTALINE: enlarge to 80 x 25",
    };
    std::vector<std::string> lines;
    for (const std::string& text : texts) {
        lines = wrapped(text, width);
        if (lines.size() <= static_cast<size_t>(rows)) return lines;
    }
    lines.resize(static_cast<size_t>(rows));
    return lines;
}

bool terminal_notice_up() { return t.open && t.too_small; }

void terminal_pause(int timeout_ms) {
    // No descriptor: only the time, or a signal (a resize), ends the wait.
    ::poll(nullptr, 0, timeout_ms);
}

void terminal_open() {
    if (t.open) return;
    t.open = true;
    if (::isatty(IN) && ::tcgetattr(IN, &t.saved_modes) == 0) t.have_saved = true;
    install_handlers();
    set_raw_modes();
}

void terminal_draw(const CellGrid& cells, uint8_t border, int cursor_row, int cursor_column, bool cursor_visible) {
    terminal_open();
    int rows = 0, columns = 0;
    window_size(rows, columns);
    const bool size_changed = rows != t.rows || columns != t.columns;
    resized.store(false);
    t.rows = rows;
    t.columns = columns;
    restore_needs_output.store(true);
    set_restore_cursor(cursor_row, cursor_column);
    if (rows < CONSOLE_ROWS || columns < CONSOLE_COLUMNS) {
        if (!t.too_small || size_changed) show_too_small_notice(rows, columns);
        t.too_small = true;
        t.drawn = false;
        return;
    }
    const bool stale = redraw_all.exchange(false);
    const bool full = !t.drawn || t.too_small || size_changed || stale || border != t.shown_border;
    std::string out = "\x1b[?25l";
    out += terminal_render(cells, full ? nullptr : &t.shown, border, rows, columns);
    if (cursor_visible) {
        out += "\x1b[" + std::to_string(cursor_row) + ';' + std::to_string(cursor_column) + "H\x1b[?25h";
    }
    send(out);
    t.shown = cells;
    t.shown_border = border;
    t.drawn = true;
    t.too_small = false;
}

void terminal_close(TerminalLeave leave) {
    if (!t.open) return;
    if (restore_needs_output.load()) {
        const int last = leave == TerminalLeave::below && t.drawn ? last_written_row(t.shown) : 0;
        if (last > 0) {
            // From the last row a line feed goes on below, scrolling the
            // window when the screen fills it.
            send("\x1b[0m\x1b[" + std::to_string(last) + ";1H\r\n\x1b[?25h");
        } else {
            const RestoreText& r = restore_texts[restore_current.load()];
            send(r.bytes, r.length);
        }
    }
    if (t.have_saved) ::tcsetattr(IN, TCSANOW, &t.saved_modes);
    remove_handlers();
    restore_needs_output.store(false);
    t = TerminalState{};
}

bool terminal_take_resize() { return resized.exchange(false); }

void terminal_restore_from_signal() { restore_from_signal(); }

int terminal_read_byte(uint8_t& byte, int timeout_ms) {
    if (t.input_ended) return -1;
    pollfd p{IN, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeout_ms);
    if (ready <= 0) return 0;  // nothing in time, or a signal (a resize) woke us
    const ssize_t n = ::read(IN, &byte, 1);
    if (n == 1) return 1;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    t.input_ended = true;  // end of file or a terminal that is gone
    return -1;
}

void terminal_bell() { send("\a", 1); }

}  // namespace vx
