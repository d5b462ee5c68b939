// Keys: the script of VX_KEYS, and the bytes a terminal sends.
#include <gtest/gtest.h>

#include "platform/keyboard_decode.h"
#include "platform/keyscript.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "tests/support/files.h"

#include <cstdlib>
#include <filesystem>

namespace vx {

// Found by argument-dependent lookup, so in the namespace of Key.
inline bool operator==(const Key& a, const Key& b) {
    // The end flag takes part, so the end of input does not equal a key that happens to have the
    // same two codes.
    return a.scan == b.scan && a.ch == b.ch && a.end_of_input == b.end_of_input;
}
inline std::ostream& operator<<(std::ostream& os, const Key& k) {
    // The casts make the codes print as numbers; as bytes they would come out as raw characters.
    return os << "(" << int(k.scan) << ", " << int(k.ch) << (k.end_of_input ? ", end" : "") << ")";
}

namespace {

// A key without a character: ch is 0 and the scan code alone tells which key it was.
Key ext(uint8_t scan) { return Key{scan, 0, false}; }
// A key that types a character. The cast is needed because braces refuse the narrowing from char
// to an unsigned byte.
Key chr(uint8_t scan, char ch) { return Key{scan, static_cast<uint8_t>(ch), false}; }

// A script and the keys it must give, in order; an empty list means that nothing is typed.
struct ScriptCase {
    const char* meaning;
    const char* script;
    std::vector<Key> keys;
};
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.meaning; }

class KeyScriptReads : public ::testing::TestWithParam<ScriptCase> {};

// The second half formats the keys and parses them again. It compares keys and not text, because
// different spellings can mean the same key: ALT-H and alt-h both give scan code 35.
TEST_P(KeyScriptReads, TheKeysItNames) {
    const KeyScript s = parse_key_script(GetParam().script);
    EXPECT_EQ(s.error, "") << GetParam().meaning;
    EXPECT_EQ(s.keys, GetParam().keys) << GetParam().meaning;
    // what is left of a script goes on to the next program in this form
    const KeyScript again = parse_key_script(format_key_script(s.keys));
    EXPECT_EQ(again.error, "");
    EXPECT_EQ(again.keys, s.keys) << "passed on as " << format_key_script(s.keys);
}

// The numbers are PC scan codes. F1 to F10 run from 59 to 68, and Alt-1 to Alt-9 from 120 to 128
// with Alt-0 after them at 129. A typed letter has the code of its physical key, so y and Y are
// both 21 and differ in ch alone. The e acute has no key of its own here: its scan code is 0 and
// ch is 0x82, its place in code page 437.
INSTANTIATE_TEST_SUITE_P(
    Names, KeyScriptReads,
    ::testing::Values(
        ScriptCase{"the usual script", "F2 DOWN ALT-1 ENTER", {ext(60), ext(80), ext(120), chr(28, 13)}},
        ScriptCase{"every function key", "F1 F2 F3 F4 F5 F6 F7 F8 F9 F10",
                   {ext(59), ext(60), ext(61), ext(62), ext(63), ext(64), ext(65), ext(66), ext(67), ext(68)}},
        ScriptCase{"the movement keys, any case", "home Up pgup LEFT right END down PgDn",
                   {ext(71), ext(72), ext(73), ext(75), ext(77), ext(79), ext(80), ext(81)}},
        ScriptCase{"Alt digits and Alt-H", "ALT-1 ALT-9 ALT-0 ALT-H alt-h",
                   {ext(120), ext(128), ext(129), ext(35), ext(35)}},
        ScriptCase{"named characters", "ESC TAB BACKSPACE SPACE",
                   {chr(1, 27), chr(15, 9), chr(14, 8), chr(57, ' ')}},
        ScriptCase{"quoted text is typed", "\"yes\" ENTER", {chr(21, 'y'), chr(18, 'e'), chr(31, 's'), chr(28, 13)}},
        ScriptCase{"blanks inside quotes are typed", "\"a b\"", {chr(30, 'a'), chr(57, ' '), chr(48, 'b')}},
        ScriptCase{"a backslash takes the next character", "\"\\\"\\\\x\"",
                   {chr(40, '"'), chr(43, '\\'), chr(45, 'x')}},
        ScriptCase{"capitals and digits keep their key", "\"Y1\"", {chr(21, 'Y'), chr(2, '1')}},
        ScriptCase{"UTF-8 beyond ASCII becomes code page 437", "\"\xC3\xA9\"", {Key{0, 0x82, false}}},
        ScriptCase{"empty text types nothing", "\"\" F1", {ext(59)}},
        ScriptCase{"blanks of every kind separate", " F1\t\nF2  ", {ext(59), ext(60)}},
        ScriptCase{"an empty script is at its end at once", "", {}}),
    [](const auto& info) { return "case_" + std::to_string(info.index); });

struct BadScript {
    const char* meaning;
    const char* script;
    // A part of the message that must appear somewhere in it, not the whole text.
    const char* says;
};
void PrintTo(const BadScript& c, std::ostream* os) { *os << c.meaning; }

class KeyScriptRefuses : public ::testing::TestWithParam<BadScript> {};

TEST_P(KeyScriptRefuses, WithAClearMessage) {
    const KeyScript s = parse_key_script(GetParam().script);
    EXPECT_NE(s.error.find(GetParam().says), std::string::npos) << GetParam().meaning << ": " << s.error;
    // Searching backwards from position 0 can match at the very start only, so a result of 0 means
    // that the message begins with the name of the variable.
    EXPECT_EQ(s.error.rfind("VX_KEYS: ", 0), 0u);
}

// Positions count from 1: in "F2 BOGUS" the F is 1, the blank 3 and the B 4. The last script is
// the euro sign in UTF-8, which is well formed but has no code in code page 437.
INSTANTIATE_TEST_SUITE_P(
    Errors, KeyScriptRefuses,
    ::testing::Values(BadScript{"unknown name", "F2 BOGUS", "unknown key \"BOGUS\" at position 4"},
                      BadScript{"F11 is no PC key of this system", "F11", "unknown key \"F11\""},
                      BadScript{"Alt without key", "ALT-", "unknown key \"ALT-\""},
                      BadScript{"unclosed text", "F1 \"abc", "no closing quote"},
                      BadScript{"text glued to a name", "\"abc\"F1", "a blank must follow"},
                      BadScript{"a character code page 437 lacks", "\"\xE2\x82\xAC\"", "cannot type"}),
    [](const auto& info) { return "case_" + std::to_string(info.index); });

TEST(KeyScriptPassOn, WritesWhatIsLeftInTheScriptForm) {
    const KeyScript s = parse_key_script("F2 \"ab\" ENTER ALT-0");
    // Quoted text counts one key for each character: F2, a, b, Enter and Alt-0. The assertion also
    // guards the iterator arithmetic below, which needs at least two keys.
    ASSERT_EQ(s.keys.size(), 5u);
    // the first program took F2 and the a
    const std::vector<Key> left(s.keys.begin() + 2, s.keys.end());
    // The cut falls inside the quoted text, so the remaining b has to be given quotes of its own
    // to be read as typed text and not as a key name.
    EXPECT_EQ(format_key_script(left), "\"b\" ENTER ALT-0");
    EXPECT_EQ(format_key_script({}), "");
}

// The decoder, over a table of the standard sequences and a terminfo entry
// that gives F3 a sequence of its own.
std::vector<KeySequence> table() {
    // The entry of the terminal's own goes in before the standard ones, and the "F3 from terminfo"
    // case below depends on it.
    std::vector<KeySequence> t = {{"\x1b[[Z", SCAN_F3}};
    for (auto& s : standard_key_sequences()) t.push_back(s);
    return t;
}

// Some input and what one decoding step makes of it. `used` is how many bytes are taken from the
// front; with `valid` false those bytes are consumed but give no key.
struct Bytes {
    const char* meaning;
    std::string bytes;
    size_t used;
    bool valid;
    Key key;
};
void PrintTo(const Bytes& c, std::ostream* os) { *os << c.meaning; }

class KeyDecoding : public ::testing::TestWithParam<Bytes> {};

TEST_P(KeyDecoding, FromTerminalBytes) {
    const Bytes& b = GetParam();
    // The last argument says that the pause is over and no more bytes will come, so an unfinished
    // sequence has to be settled now.
    const DecodedKey d = decode_key_bytes(b.bytes, table(), true);
    EXPECT_EQ(d.used, b.used) << b.meaning;
    EXPECT_EQ(d.valid, b.valid) << b.meaning;
    // For skipped bytes the content of the key is left unchecked.
    if (b.valid) {
        EXPECT_EQ(d.key, b.key) << b.meaning;
    }
}

// What follows an Escape decides how much is taken. "\x1bh" is Alt-H and uses 2 bytes, but "\x1b}"
// is a plain Escape that uses 1 and leaves the bracket for the next step. Sequences without a key
// here are consumed whole: if Ctrl-Right used fewer than its 6 bytes, the rest would be typed as
// characters. The Alt digits are written as two literals because a hexadecimal escape would take
// the digit in as part of its number.
INSTANTIATE_TEST_SUITE_P(
    Terminal, KeyDecoding,
    ::testing::Values(Bytes{"F1 xterm", "\x1bOP", 3, true, ext(59)},
                      Bytes{"F4 xterm", "\x1bOS", 3, true, ext(62)},
                      Bytes{"F5", "\x1b[15~", 5, true, ext(63)},
                      Bytes{"F10", "\x1b[21~", 5, true, ext(68)},
                      Bytes{"F1 Linux console", "\x1b[[A", 4, true, ext(59)},
                      Bytes{"F3 from terminfo", "\x1b[[Z", 4, true, ext(61)},
                      Bytes{"Up", "\x1b[A", 3, true, ext(72)},
                      Bytes{"Down application mode", "\x1bOB", 3, true, ext(80)},
                      Bytes{"Left", "\x1b[D", 3, true, ext(75)},
                      Bytes{"Right", "\x1b[C", 3, true, ext(77)},
                      Bytes{"Home", "\x1b[H", 3, true, ext(71)},
                      Bytes{"Home vt220", "\x1b[1~", 4, true, ext(71)},
                      Bytes{"End", "\x1b[4~", 4, true, ext(79)},
                      Bytes{"PgUp", "\x1b[5~", 4, true, ext(73)},
                      Bytes{"PgDn", "\x1b[6~", 4, true, ext(81)},
                      Bytes{"Alt-1", "\x1b" "1", 2, true, ext(120)},
                      Bytes{"Alt-9", "\x1b" "9", 2, true, ext(128)},
                      Bytes{"Alt-0", "\x1b" "0", 2, true, ext(129)},
                      Bytes{"Alt-H", "\x1bh", 2, true, ext(35)},
                      Bytes{"Alt-H with shift", "\x1bH", 2, true, ext(35)},
                      Bytes{"Enter", "\r", 1, true, chr(28, 13)},
                      Bytes{"Enter as line feed", "\n", 1, true, chr(28, 13)},
                      Bytes{"Enter as CR LF", "\r\n", 2, true, chr(28, 13)},
                      Bytes{"Backspace", "\x7f", 1, true, chr(14, 8)},
                      Bytes{"letter", "a", 1, true, chr(30, 'a')},
                      Bytes{"capital", "Q", 1, true, chr(16, 'Q')},
                      Bytes{"digit", "0", 1, true, chr(11, '0')},
                      Bytes{"blank", " ", 1, true, chr(57, ' ')},
                      Bytes{"lone Escape after a pause", "\x1b", 1, true, chr(1, 27)},
                      Bytes{"Escape then a bracket character", "\x1b}", 1, true, chr(1, 27)},
                      Bytes{"e acute in UTF-8", "\xC3\xA9", 2, true, Key{0, 0x82, false}},
                      Bytes{"a key sequence is taken alone", "\x1bOPx", 3, true, ext(59)},
                      Bytes{"Ctrl-Right is skipped", "\x1b[1;5C", 6, false, Key{}},
                      Bytes{"F12 is skipped", "\x1b[24~", 5, false, Key{}},
                      Bytes{"euro sign is skipped", "\xE2\x82\xAC", 3, false, Key{}},
                      Bytes{"cut-off sequence after a pause is dropped", "\x1b[1;", 4, false, Key{}}),
    [](const auto& info) { return "case_" + std::to_string(info.index); });

// With the last argument false, `used` 0 means that more bytes are needed and the buffer should be
// kept. The same lone Escape that gives a key after the pause is undecided here, as is 0xC3, the
// first byte of a two-byte UTF-8 character. Empty input uses 0 even after the pause, so 0 alone
// does not say that something is pending.
TEST(KeyDecoding, WaitsForTheRestOfASequenceUntilThePause) {
    const auto t = table();
    EXPECT_EQ(decode_key_bytes("\x1b", t, false).used, 0u);
    EXPECT_EQ(decode_key_bytes("\x1bO", t, false).used, 0u);
    EXPECT_EQ(decode_key_bytes("\x1b[2", t, false).used, 0u);
    EXPECT_EQ(decode_key_bytes("\xC3", t, false).used, 0u);
    // "\x1b[1" begins Home "\x1b[1~" and longer ones: not decided yet
    EXPECT_EQ(decode_key_bytes("\x1b[1", t, false).used, 0u);
    EXPECT_EQ(decode_key_bytes("", t, true).used, 0u);
}

}  // namespace
}  // namespace vx

namespace {

// What is left of a script goes into the file VX_KEYS_LEFT names when the
// program ends (and into VX_KEYS for a program it starts); a link put in
// place of that file is not followed: the file it points to stays as it was.
TEST(KeyScriptPassOn, TheFileOfTheRestIsNeverWrittenThroughALink) {
    vx::test::TempDir dir("keys-left");
    const std::filesystem::path outside = dir / "outside";
    const std::filesystem::path left = dir / "left";
    vx::test::write_file(outside, "precious");
    std::filesystem::create_symlink(outside, left);
    ::setenv("VX_DISPLAY", "none", 1);
    ::setenv(vx::KEYS_VARIABLE, "ALT-1 ALT-2", 1);
    ::setenv(vx::KEYS_LEFT_VARIABLE, left.c_str(), 1);
    vx::keyboard_start();
    (void)vx::key_wait();
    vx::run_shutdown_hooks();
    const char* rest = std::getenv(vx::KEYS_VARIABLE);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(std::string(rest), "ALT-2") << "the rest of the script was passed on";
    EXPECT_EQ(vx::test::read_file(outside), "precious");
    EXPECT_TRUE(std::filesystem::is_symlink(left));
    ::unsetenv(vx::KEYS_LEFT_VARIABLE);
    ::unsetenv(vx::KEYS_VARIABLE);
}

}  // namespace
