// Scripted keys: the text of VX_KEYS turned into keys, and what is left of
// them turned back into a script for the next program (internal to the host
// layer).
//
// A script is a list of tokens separated by blanks (spaces, tabs, line ends):
//   F1 .. F10, UP, DOWN, LEFT, RIGHT, HOME, END, PGUP, PGDN   the extended keys
//   ALT-0 .. ALT-9, ALT-A .. ALT-Z                            the Alt keys
//   ENTER, ESC, TAB, BACKSPACE, SPACE                         named characters
//   "text"                                                    each character typed
// Names are read in any case. In a quoted text a backslash takes the next
// character as it stands, so \" types a quote and \\ a backslash; every other
// character, blanks too, is typed as written (UTF-8 beyond ASCII is typed as
// its code page 437 character).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace vx {

struct KeyScript {
    std::vector<Key> keys;
    std::string error;  // empty when the whole script was read
};

KeyScript parse_key_script(std::string_view script);

// A script that types `keys` (the inverse of parse_key_script).
std::string format_key_script(const std::vector<Key>& keys);

}  // namespace vx
