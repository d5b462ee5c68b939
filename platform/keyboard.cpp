// The keyboard: where the keys come from, and the line input.
//
// The source is chosen once per program:
//   script    VX_KEYS is set: its keys, then the end of input
//   terminal  no script and the console is a terminal: the bytes of standard
//             input, decoded (the end of the file is the end of input)
//   none      no script and no terminal: the end of input at once
// With a script, a shutdown hook writes what is left of it back into VX_KEYS,
// so the program started next continues the script where this one stopped;
// keys given back (key_unread) and not taken go on in front of it, and from a
// terminal in VX_KEYS_AHEAD, which the next program takes before its own input.
// Under the command processor the rest of the script also goes into the file
// VX_KEYS_LEFT names, since a program that ends cannot change the command
// processor's VX_KEYS.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "platform/console.h"
#include "platform/interrupt.h"
#include "platform/keyboard.h"
#include "platform/keyboard_decode.h"
#include "platform/keyscript.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "platform/timer.h"

namespace vx {

namespace {

enum class Source { script, terminal, none };

// How long the bytes of one key may lag behind its first byte; after that a
// lone Escape is the Escape key.
constexpr double SEQUENCE_PAUSE_SECONDS = 0.1;
// A wait for a key wakes this often to look at the window size.
constexpr int WAIT_SLICE_MS = 200;

struct KeyboardState {
    bool started = false;
    Source source = Source::none;
    std::deque<Key> script;            // the keys of the script not yet taken
    std::deque<Key> returned;          // keys given back, taken before any other
    bool hook_registered = false;      // the pass-on hook will run at hand-off
    std::vector<KeySequence> table;    // the terminal's key sequences
    std::string pending;               // bytes of a key not yet complete
    double pending_since = 0;          // when the first pending byte came
    bool input_ended = false;          // the terminal's input has ended
};
KeyboardState& kb() {
    static KeyboardState s;
    return s;
}

// Keys given back and not yet taken when a program hands over go on to the
// next program, before whatever it reads itself: with a script, in front of
// what is left of it; from a terminal or without input, in VX_KEYS_AHEAD.
void pass_on_keys() {
    KeyboardState& s = kb();
    s.hook_registered = false;
    std::vector<Key> left(s.returned.begin(), s.returned.end());
    if (s.source == Source::script) {
        left.insert(left.end(), s.script.begin(), s.script.end());
        const std::string rest = format_key_script(left);
        ::setenv(KEYS_VARIABLE, rest.c_str(), 1);
        if (const char* left_file = std::getenv(KEYS_LEFT_VARIABLE); left_file != nullptr && *left_file != 0) {
            // never through a link: the launcher made the file in the installation
            const int fd = ::open(left_file, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                size_t done = 0;
                while (done < rest.size()) {
                    const ssize_t n = ::write(fd, rest.data() + done, rest.size() - done);
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) break;
                    done += static_cast<size_t>(n);
                }
                ::close(fd);
            }
        }
    } else if (!left.empty()) {
        ::setenv(KEYS_AHEAD_VARIABLE, format_key_script(left).c_str(), 1);
    }
}

// The pass-on hook: with a script always (the rest of it goes on), otherwise
// once a key has been given back.
void watch_keys() {
    KeyboardState& s = kb();
    if (s.hook_registered || (s.source != Source::script && s.returned.empty())) return;
    s.hook_registered = true;
    register_shutdown_hook(pass_on_keys);
}

// The keys the previous program gave back and passed on, taken first.
void take_keys_ahead() {
    const char* ahead = std::getenv(KEYS_AHEAD_VARIABLE);
    if (ahead == nullptr) return;
    const KeyScript parsed = parse_key_script(ahead);
    ::unsetenv(KEYS_AHEAD_VARIABLE);  // `ahead` is not used beyond this point
    kb().returned.assign(parsed.keys.begin(), parsed.keys.end());
    watch_keys();
}

// Redraws the console when the window changed while we wait.
void follow_window() {
    if (terminal_take_resize()) console_refresh();
}

// Decodes what is pending; true with a key. `paused`: no byte came for a while.
bool decode_pending(Key& key, bool paused) {
    KeyboardState& s = kb();
    while (!s.pending.empty()) {
        const DecodedKey d = decode_key_bytes(s.pending, s.table, paused);
        if (d.used == 0) return false;
        s.pending.erase(0, d.used);
        if (s.pending.empty()) s.pending_since = 0;
        if (d.valid) {
            key = d.key;
            return true;
        }
    }
    return false;
}

// Takes a key from the terminal, waiting at most about `timeout_ms`
// (0 = not at all). False when none came.
bool terminal_key(Key& key, int timeout_ms) {
    KeyboardState& s = kb();
    console_hold_terminal();
    // While the notice about the window size is up, the keys stay in the
    // terminal: they are read once the screen is drawn again, and none acts
    // on a screen that nobody sees.
    if (terminal_notice_up()) {
        terminal_pause(timeout_ms);
        return false;
    }
    for (;;) {
        // Bytes that have waited out the pause are complete as they stand: a
        // byte read now came after the pause and belongs to a key of its own
        // (a lone Escape must not turn the next key into an Alt key).
        if (!s.pending.empty() && monotonic_seconds() - s.pending_since >= SEQUENCE_PAUSE_SECONDS) {
            if (decode_pending(key, true)) return true;
            continue;
        }
        if (decode_pending(key, false)) return true;
        const bool waiting_for_rest = !s.pending.empty();
        int wait = timeout_ms;
        if (waiting_for_rest) {
            const double left = SEQUENCE_PAUSE_SECONDS - (monotonic_seconds() - s.pending_since);
            wait = left <= 0 ? 0 : std::min(timeout_ms, static_cast<int>(left * 1000) + 1);
        }
        uint8_t byte = 0;
        const int got = s.input_ended ? -1 : terminal_read_byte(byte, wait);
        if (got == 1) {
            if (s.pending.empty()) s.pending_since = monotonic_seconds();
            s.pending += static_cast<char>(byte);
            continue;
        }
        if (got < 0) s.input_ended = true;
        if (waiting_for_rest && (got < 0 || monotonic_seconds() - s.pending_since >= SEQUENCE_PAUSE_SECONDS)) {
            if (decode_pending(key, true)) return true;
            continue;
        }
        return false;
    }
}

}  // namespace

void keyboard_start() {
    KeyboardState& s = kb();
    if (s.started) return;
    s.started = true;
    if (const char* script = std::getenv(KEYS_VARIABLE)) {
        s.source = Source::script;
        KeyScript parsed = parse_key_script(script);
        if (!parsed.error.empty()) {
            std::fprintf(stderr, "%s; the script is not used, input is at its end\n", parsed.error.c_str());
        } else {
            s.script.assign(parsed.keys.begin(), parsed.keys.end());
        }
        watch_keys();
    } else if (console_backend() == DisplayBackend::terminal) {
        s.source = Source::terminal;
        s.table = terminfo_key_sequences();  // the terminal's own first: they win a tie
        for (auto& k : standard_key_sequences()) s.table.push_back(std::move(k));
    } else {
        s.source = Source::none;
    }
    take_keys_ahead();
}

void key_unread(const Key& key) {
    if (key.end_of_input) return;
    KeyboardState& s = kb();
    s.returned.push_back(key);
    watch_keys();
}

void keys_unread_first(const std::vector<Key>& keys) {
    KeyboardState& s = kb();
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
        if (!k->end_of_input) s.returned.push_front(*k);
    }
    watch_keys();
}

namespace {

Key end_of_input() {
    Key key;
    key.end_of_input = true;
    return key;
}

// An interrupt (interrupt.h) ends a program that does not take interrupts
// here; in one that does, input is at its end while it is pending.
bool interrupted() {
    end_if_interrupted();
    return interrupt_pending() != 0;
}

// A key given back earlier, if one waits: it comes before any other.
bool take_returned(Key& key) {
    KeyboardState& s = kb();
    if (s.returned.empty()) return false;
    key = s.returned.front();
    s.returned.pop_front();
    return true;
}

}  // namespace

bool key_poll(Key& key) {
    keyboard_start();
    KeyboardState& s = kb();
    if (interrupted()) return false;
    if (take_returned(key)) return true;
    switch (s.source) {
    case Source::script:
        if (s.script.empty()) return false;
        key = s.script.front();
        s.script.pop_front();
        watch_keys();
        return true;
    case Source::terminal:
        follow_window();
        return terminal_key(key, 0);
    case Source::none:
        return false;
    }
    return false;
}

Key key_wait() {
    keyboard_start();
    KeyboardState& s = kb();
    Key key;
    if (interrupted()) return end_of_input();
    if (take_returned(key)) return key;
    switch (s.source) {
    case Source::script:
        if (key_poll(key)) return key;
        break;
    case Source::terminal:
        while (!s.input_ended || !s.pending.empty()) {
            follow_window();
            if (terminal_key(key, WAIT_SLICE_MS)) return key;
            if (interrupted()) break;  // the signal woke the wait
        }
        break;
    case Source::none:
        break;
    }
    return end_of_input();
}

bool key_wait_for(double seconds, Key& key) {
    keyboard_start();
    KeyboardState& s = kb();
    if (interrupted()) {
        key = end_of_input();
        return true;
    }
    if (take_returned(key)) return true;
    if (s.source == Source::terminal) {
        const double deadline = monotonic_seconds() + seconds;
        while (!s.input_ended || !s.pending.empty()) {
            follow_window();
            const double left = deadline - monotonic_seconds();
            if (left <= 0) return false;
            if (terminal_key(key, std::min(WAIT_SLICE_MS, static_cast<int>(left * 1000) + 1))) return true;
            if (interrupted()) break;  // the signal woke the wait
        }
    } else if (key_poll(key)) {
        return true;
    }
    key = Key{};
    key.end_of_input = true;
    return true;
}

bool keys_from_terminal() {
    keyboard_start();
    return kb().source == Source::terminal;
}

int shift_state() { return 0; }

std::string line_input(int row, int column, uint8_t attr, size_t max_length) {
    size_t room = column >= 1 && column <= CONSOLE_COLUMNS ? static_cast<size_t>(CONSOLE_COLUMNS + 1 - column) : 0;
    if (max_length < room) room = max_length;
    std::string entry;
    for (;;) {
        console_place_cursor(row, column + static_cast<int>(entry.size()), true);
        const Key key = key_wait();
        if (key.end_of_input) {
            entry.clear();  // the line was never ended: nothing was entered
            break;
        }
        if (key.ch == 13) break;
        if (key.ch == 8) {
            if (!entry.empty()) {
                entry.pop_back();
                console_write(row, column + static_cast<int>(entry.size()), " ", attr);
            }
        } else if (key.ch == 27) {
            console_write(row, column, std::string(entry.size(), ' '), attr);
            entry.clear();
        } else if (key.ch >= 0x20 && entry.size() < room) {
            console_write(row, column + static_cast<int>(entry.size()), std::string(1, static_cast<char>(key.ch)),
                          attr);
            entry += static_cast<char>(key.ch);
        }
    }
    console_place_cursor(row, column + static_cast<int>(entry.size()), false);
    return entry;
}

}  // namespace vx
