// Code page 437 on a UTF-8 terminal.
#include <gtest/gtest.h>

#include <set>

#include "platform/cp437.h"

namespace vx {
namespace {

// One pair of code page byte and Unicode character, used in both directions.
struct Glyph {
    const char* meaning;
    uint8_t code;
    char32_t unicode;
};
void PrintTo(const Glyph& c, std::ostream* os) { *os << c.meaning; }

class Cp437Glyph : public ::testing::TestWithParam<Glyph> {};

TEST_P(Cp437Glyph, MapsToItsUnicodeCharacter) {
    const Glyph& g = GetParam();
    EXPECT_EQ(cp437_to_unicode(g.code), g.unicode) << g.meaning;
    EXPECT_EQ(unicode_to_cp437(g.unicode), g.code) << g.meaning;
}

// Codes such as 0x01, 0x10, 0x11 and 0x7F are control characters in ASCII, yet on the screen they
// are pictures, so the mapping must not pass them through as they are.
INSTANTIATE_TEST_SUITE_P(
    TheSystemsCharacters, Cp437Glyph,
    ::testing::Values(Glyph{"double top left corner", 0xC9, U'╔'}, Glyph{"double horizontal", 0xCD, U'═'},
                      Glyph{"double top right corner", 0xBB, U'╗'}, Glyph{"double vertical", 0xBA, U'║'},
                      Glyph{"double bottom left corner", 0xC8, U'╚'}, Glyph{"double bottom right corner", 0xBC, U'╝'},
                      Glyph{"dark shade block of the logo", 0xB2, U'▓'}, Glyph{"right arrow of the clock", 0x10, U'►'},
                      Glyph{"left arrow of the clock", 0x11, U'◄'}, Glyph{"smiley", 0x01, U'☺'},
                      Glyph{"house", 0x7F, U'⌂'}, Glyph{"C cedilla", 0x80, U'Ç'}, Glyph{"full block", 0xDB, U'█'},
                      Glyph{"single top left corner", 0xDA, U'┌'}, Glyph{"greek alpha", 0xE0, U'α'},
                      Glyph{"degree", 0xF8, U'°'}, Glyph{"letter A", 'A', U'A'}, Glyph{"tilde", '~', U'~'}),
    [](const auto& info) { return "code_" + std::to_string(info.param.code); });

// Code 0 shares the blank with code 32, so it has no way back and the loop starts at 1. The other
// 255 codes must give 255 different characters and return to themselves. A character outside the
// code page gives -1, which no byte value can be mistaken for.
TEST(Cp437, NulShowsAsBlankAndEveryOtherCodeHasItsOwnCharacter) {
    EXPECT_EQ(cp437_to_unicode(0), U' ');
    std::set<char32_t> seen;
    for (int code = 1; code < 256; ++code) {
        const char32_t u = cp437_to_unicode(static_cast<uint8_t>(code));
        EXPECT_TRUE(seen.insert(u).second) << "code " << code << " repeats a character";
        EXPECT_EQ(unicode_to_cp437(u), code);
    }
    EXPECT_EQ(unicode_to_cp437(U'€'), -1);
}

TEST(Cp437, TextBecomesUtf8) {
    const std::string frame = "\xC9\xCD\xBB";
    EXPECT_EQ(cp437_to_utf8(frame), "╔═╗");
    EXPECT_EQ(cp437_to_utf8("\x11  12:00:00  \x10"), "◄  12:00:00  ►");
    EXPECT_EQ(cp437_to_utf8(""), "");
    // No code page character needs four bytes, so the longest form is tried on append_utf8
    // directly. U+1F600 splits into the bit groups 0, 0x1F, 0x18 and 0, which gives F0 9F 98 80.
    std::string four;
    append_utf8(four, U'\U0001F600');
    EXPECT_EQ(four, "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace vx
