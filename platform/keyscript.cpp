/*
 * Translates between the text of a key script and a list of keys, in both directions. One table of
 * named keys serves both: the parser searches it by name, the formatter by scan code and
 * character. Quoted text goes through UTF-8 and code page 437 on the way in and back to UTF-8 on
 * the way out. Parsing stops at the first error and reports it in the result's error text, while
 * formatting reports nothing and drops the keys it cannot express.
 */
#include "platform/keyscript.h"

#include <algorithm>
#include <cctype>

#include "platform/cp437.h"
#include "platform/keyboard_decode.h"

namespace vx {

namespace {

struct NamedKey {
    // Must be in capitals: the parser raises a script's token to capitals and then compares
    // exactly.
    std::string name;
    Key key;
};

// Every key a script can name, as a PC keyboard gives it.
const std::vector<NamedKey>& named_keys() {
    // Built on the first call and kept, so the iterators both searches take from it stay valid.
    static const std::vector<NamedKey> table = [] {
        std::vector<NamedKey> t = {
            {"F1", {SCAN_F1, 0}}, {"F2", {SCAN_F2, 0}}, {"F3", {SCAN_F3, 0}}, {"F4", {SCAN_F4, 0}},
            {"F5", {SCAN_F5, 0}}, {"F6", {SCAN_F6, 0}}, {"F7", {SCAN_F7, 0}}, {"F8", {SCAN_F8, 0}},
            {"F9", {SCAN_F9, 0}}, {"F10", {SCAN_F10, 0}},
            {"UP", {SCAN_UP, 0}}, {"DOWN", {SCAN_DOWN, 0}}, {"LEFT", {SCAN_LEFT, 0}},
            {"RIGHT", {SCAN_RIGHT, 0}}, {"HOME", {SCAN_HOME, 0}}, {"END", {SCAN_END, 0}},
            {"PGUP", {SCAN_PGUP, 0}}, {"PGDN", {SCAN_PGDN, 0}},
            {"ENTER", {SCAN_ENTER, 13}}, {"ESC", {1, 27}}, {"TAB", {15, 9}}, {"BACKSPACE", {14, 8}},
            {"SPACE", {57, ' '}},
            {"ALT-0", {SCAN_ALT_0, 0}},
        };
        // Alt-digits have scan codes in a run of their own: ALT-1 gives 120 and ALT-9 gives 120 +
        // 8 = 128.
        for (char d = '1'; d <= '9'; ++d) {
            t.push_back({std::string("ALT-") + d, {static_cast<uint8_t>(SCAN_ALT_1 + (d - '1')), 0}});
        }
        // An Alt-letter has the scan code of the plain letter but character 0, which makes it an
        // extended key: ALT-H is scan 35.
        for (char c = 'A'; c <= 'Z'; ++c) {
            t.push_back({std::string("ALT-") + c, {scan_of_character(static_cast<uint8_t>(c - 'A' + 'a')), 0}});
        }
        return t;
    }();
    return table;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string upper(std::string_view s) {
    std::string u(s);
    std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return std::toupper(c); });
    return u;
}

// Reads one UTF-8 character at text[i]; returns its code page 437 code or -1.
int read_character(std::string_view text, size_t& i) {
    const uint8_t first = static_cast<uint8_t>(text[i]);
    if (first < 0x80) {
        ++i;
        return first;
    }
    // Length 0 marks a stray continuation byte (80h to BFh), which cannot begin a character.
    size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) {
        ++i;
        return -1;
    }
    // Keeps the payload bits of the first byte: for C3 A9 the mask is 1Fh, so 3 is kept and the
    // loop makes (3 << 6) | 29h = E9h.
    char32_t cp = first & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
        const uint8_t b = static_cast<uint8_t>(text[i + k]);
        if ((b & 0xC0) != 0x80) {
            i += k;
            return -1;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += length;
    const int code = unicode_to_cp437(cp);
    return code > 0 ? code : -1;
}

Key typed(uint8_t ch) { return Key{scan_of_character(ch), ch, false}; }

}  // namespace

// On an error the keys read before it stay in the result, so only an empty error text tells that
// the list is whole. A blank script gives no keys and no error.
KeyScript parse_key_script(std::string_view script) {
    KeyScript result;
    size_t i = 0;
    while (i < script.size()) {
        if (blank(script[i])) {
            ++i;
            continue;
        }
        // Counted in bytes from 0; the messages add 1.
        const size_t start = i;
        if (script[i] == '"') {
            ++i;
            bool closed = false;
            while (i < script.size()) {
                if (script[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // Stepping over the backslash here hides the next character from the test for the
                // closing quote: "a\"b" types a, a quote and b.
                if (script[i] == '\\' && i + 1 < script.size()) ++i;
                const int code = read_character(script, i);
                if (code < 0) {
                    result.error = "VX_KEYS: a character at position " + std::to_string(start + 1) +
                                   " that the PC keyboard cannot type";
                    return result;
                }
                result.keys.push_back(typed(static_cast<uint8_t>(code)));
            }
            if (!closed) {
                result.error = "VX_KEYS: the text opened at position " + std::to_string(start + 1) +
                               " has no closing quote";
                return result;
            }
            // Without this check "ab"F1 would pass as two tokens.
            if (i < script.size() && !blank(script[i])) {
                result.error = "VX_KEYS: a blank must follow the text closed before position " +
                               std::to_string(i + 1);
                return result;
            }
            continue;
        }
        while (i < script.size() && !blank(script[i])) ++i;
        const std::string name = upper(script.substr(start, i - start));
        const auto& table = named_keys();
        const auto found = std::find_if(table.begin(), table.end(), [&](const NamedKey& k) { return name == k.name; });
        if (found == table.end()) {
            result.error = "VX_KEYS: unknown key \"" + std::string(script.substr(start, i - start)) +
                           "\" at position " + std::to_string(start + 1) +
                           " (keys are F1..F10, UP, DOWN, LEFT, RIGHT, HOME, END, PGUP, PGDN, ENTER, ESC, TAB, "
                           "BACKSPACE, SPACE, ALT-0..ALT-9, ALT-A..ALT-Z and \"quoted text\")";
            return result;
        }
        result.keys.push_back(found->key);
    }
    return result;
}

std::string format_key_script(const std::vector<Key>& keys) {
    std::string out;
    // Held back so that neighbouring characters share one pair of quotes: a, b, Enter, c becomes
    // "ab" ENTER "c".
    std::string text;  // characters waiting to go out as one quoted text
    auto flush = [&] {
        if (text.empty()) return;
        if (!out.empty()) out += ' ';
        out += '"' + text + '"';
        text.clear();
    };
    for (const Key& key : keys) {
        const auto& table = named_keys();
        const auto found = std::find_if(table.begin(), table.end(), [&](const NamedKey& k) {
            return k.key.scan == key.scan && k.key.ch == key.ch;
        });
        const bool printable = key.ch >= 0x20 && key.ch != 0x7F;
        // Printable characters go into the text even when they have a name, so a space does not
        // split it into SPACE tokens. Control characters use their name if the table has one, such
        // as ENTER, and otherwise go into the text raw. The scan code is not written, since the
        // parser derives it again from the character.
        if (key.ch != 0 && (printable || found == table.end())) {
            if (key.ch == '"' || key.ch == '\\') text += '\\';
            if (key.ch >= 0x80)
                append_utf8(text, cp437_to_unicode(key.ch));
            else
                text += static_cast<char>(key.ch);
            continue;
        }
        if (found == table.end()) continue;  // an extended key no script can name
        // The waiting text was typed before this key, so it must go out first to keep the order.
        flush();
        if (!out.empty()) out += ' ';
        out += found->name;
    }
    flush();
    return out;
}

}  // namespace vx
