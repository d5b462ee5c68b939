// Turning the bytes a terminal sends into PC keys (internal to the host layer).
//
// A terminal sends a key as one byte (a character, Enter, Backspace), as an
// escape sequence (function keys, arrows, Home, End, PgUp, PgDn; the ones of
// the running terminal come from terminfo, the usual ones of xterm, the Linux
// console and rxvt are always known), or as Escape followed by the key for an
// Alt key. The decoder is a pure function of the bytes and the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace vx {

struct KeySequence {
    std::string bytes;  // what the terminal sends
    uint8_t scan;       // the PC key it stands for (an extended key: character 0)
};

// The sequences every table holds: xterm, VT100 application mode, the Linux
// console, rxvt.
std::vector<KeySequence> standard_key_sequences();
// The sequences terminfo gives for the terminal named by TERM (may be empty).
std::vector<KeySequence> terminfo_key_sequences();

struct DecodedKey {
    size_t used = 0;     // bytes taken; 0 = the bytes so far begin a sequence, wait for more
    bool valid = false;  // false: the bytes were a sequence of no key we know, skip them
    Key key;
};

// Decodes the first key of `bytes`. With `complete` the caller knows no more
// bytes follow at once (the terminal paused), so a lone Escape is the Escape
// key and a cut-off sequence is taken as it stands.
DecodedKey decode_key_bytes(std::string_view bytes, const std::vector<KeySequence>& table, bool complete);

// The PC scan code of the key that types the ASCII character `ch` (0 if none).
uint8_t scan_of_character(uint8_t ch);

}  // namespace vx
