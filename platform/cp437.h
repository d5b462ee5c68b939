// Code page 437, the character set of the PC text screen, and its Unicode
// equivalents for a terminal that speaks UTF-8.
//
// Every one of the 256 codes has a glyph on the PC screen, the control codes
// 01h to 1Fh included (smileys, card suits, arrows). The table gives each its
// Unicode character; 00h shows as a blank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// The Unicode character that shows code page 437 code `code`.
char32_t cp437_to_unicode(uint8_t code);

// The code page 437 code of a Unicode character, or -1 when the code page has
// none. Plain ASCII maps to itself.
int unicode_to_cp437(char32_t ch);

// Appends the UTF-8 form of `ch` to `out`.
void append_utf8(std::string& out, char32_t ch);

// A whole code page 437 text as UTF-8.
std::string cp437_to_utf8(std::string_view text);

}  // namespace vx
