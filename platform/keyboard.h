// The keyboard: keys as (scan code, character) pairs as a PC keyboard gives
// them, decoded from the terminal or taken from the script in VX_KEYS.
//
// A script is a blank-separated list of key names (F1..F10, UP, DOWN, LEFT,
// RIGHT, HOME, END, PGUP, PGDN, ENTER, ALT-0..ALT-9, ALT-H) and quoted texts
// typed as characters. When the script is used up, input is at its end: a wait
// for a key returns a key with end_of_input set, a line input returns an empty
// line. A program that hands over passes what is left of its script on, and
// the keys it gave back and did not take (see key_unread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

enum Scan : uint8_t {
    SCAN_ALT_H = 35,
    SCAN_ENTER = 28,
    SCAN_F1 = 59, SCAN_F2, SCAN_F3, SCAN_F4, SCAN_F5, SCAN_F6, SCAN_F7, SCAN_F8, SCAN_F9, SCAN_F10,
    SCAN_HOME = 71,
    SCAN_UP = 72,
    SCAN_PGUP = 73,
    SCAN_LEFT = 75,
    SCAN_RIGHT = 77,
    SCAN_END = 79,
    SCAN_DOWN = 80,
    SCAN_PGDN = 81,
    SCAN_ALT_1 = 120,  // Alt-1 .. Alt-9 = 120 .. 128
    SCAN_ALT_0 = 129,
};

inline constexpr uint8_t SHIFT_CAPS_LOCK = 0x40;

// The key script, and the keys a program gave back and passed on at its
// hand-over (in the script's form), which the next program takes first.
inline constexpr const char* KEYS_VARIABLE = "VX_KEYS";
inline constexpr const char* KEYS_AHEAD_VARIABLE = "VX_KEYS_AHEAD";
// Set by the command processor: the host file in which a program that ends
// (rather than handing over) leaves what is left of the key script, so that
// the command processor starts the next program with the rest of the script
// and never with the whole script again.
inline constexpr const char* KEYS_LEFT_VARIABLE = "VX_KEYS_LEFT";

struct Key {
    uint8_t scan = 0;   // scan code
    uint8_t ch = 0;     // character; 0 for an extended key
    bool end_of_input = false;
    bool extended() const { return ch == 0 && !end_of_input; }
};

// Starts the keyboard (reads VX_KEYS once); later calls do nothing.
void keyboard_start();

// The next key if one is waiting, without waiting.
bool key_poll(Key& key);
// Waits for a key (returns at once with end_of_input at the end of input).
Key key_wait();
// Waits at most `seconds` for a key: true with it (a key with end_of_input at
// the end of the input), false when none came in time. Only the terminal is
// waited for; a script's next key, or its end, is there at once. An interrupt
// is taken as key_wait takes it.
bool key_wait_for(double seconds, Key& key);
// True when the keys come from the terminal (no key script).
bool keys_from_terminal();
// Gives a key back: the next key_poll or key_wait takes it again, before any
// newer key (keys given back in turn come back in the same order). A check
// point uses it for the keys that are not for the operator services, so that
// they wait for the program's own input. Keys given back and not taken when
// the program hands over are the next program's first keys.
void key_unread(const Key& key);
// Gives keys back in front of every key that waits, given back ones too, in
// their order: for keys taken ahead of those that still wait.
void keys_unread_first(const std::vector<Key>& keys);
// Keyboard shift state (Caps Lock = 40h); a terminal cannot show it: 0.
int shift_state();
// Line input with editing, echoed on the console at (row, column) in attr,
// at most max_length characters; ended by Enter. Empty at the end of input.
std::string line_input(int row, int column, uint8_t attr, size_t max_length);

}  // namespace vx
