#include "platform/keyboard_decode.h"

#include <cctype>
#include <cstring>

#include "platform/cp437.h"

namespace vx {

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t SCAN_ESCAPE = 1;
constexpr uint8_t SCAN_BACKSPACE = 14;
constexpr uint8_t SCAN_TAB = 15;

Key extended(uint8_t scan) { return Key{scan, 0, false}; }
Key character(uint8_t ch) { return Key{scan_of_character(ch), ch, false}; }

// The Alt form of a key typed after Escape: Alt-digits have scan codes of
// their own (120 to 129), Alt-letters the scan code of the letter.
bool alt_key(uint8_t ch, Key& key) {
    if (ch >= '1' && ch <= '9') {
        key = extended(static_cast<uint8_t>(SCAN_ALT_1 + (ch - '1')));
        return true;
    }
    if (ch == '0') {
        key = extended(SCAN_ALT_0);
        return true;
    }
    if (std::isalpha(ch)) {
        key = extended(scan_of_character(static_cast<uint8_t>(std::tolower(ch))));
        return true;
    }
    return false;
}

// Length of a UTF-8 sequence from its first byte (1 for a stray byte).
size_t utf8_length(uint8_t first) {
    if (first >= 0xF0 && first < 0xF8) return 4;
    if (first >= 0xE0) return 3;
    if (first >= 0xC0) return 2;
    return 1;
}

}  // namespace

uint8_t scan_of_character(uint8_t ch) {
    // The rows of the PC keyboard, each with the scan code of its first key.
    struct Row {
        const char* keys;
        const char* shifted;
        uint8_t first_scan;
    };
    static const Row rows[] = {
        {"1234567890-=", "!@#$%^&*()_+", 2},
        {"qwertyuiop[]", "QWERTYUIOP{}", 16},
        {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
        {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
    };
    if (ch == 0) return 0;
    for (const Row& row : rows) {
        const char* at = std::strchr(row.keys, ch);
        if (!at) at = std::strchr(row.shifted, ch);
        if (at) {
            const char* base = std::strchr(row.keys, *at) ? row.keys : row.shifted;
            return static_cast<uint8_t>(row.first_scan + (at - base));
        }
    }
    switch (ch) {
    case ' ': return 57;
    case 13: return SCAN_ENTER;
    case 8: return SCAN_BACKSPACE;
    case 9: return SCAN_TAB;
    case 27: return SCAN_ESCAPE;
    default: return 0;
    }
}

std::vector<KeySequence> standard_key_sequences() {
    return {
        // F1 to F10: VT100 / xterm, the vt220 style, the Linux console
        {"\x1bOP", SCAN_F1}, {"\x1bOQ", SCAN_F2}, {"\x1bOR", SCAN_F3}, {"\x1bOS", SCAN_F4},
        {"\x1b[11~", SCAN_F1}, {"\x1b[12~", SCAN_F2}, {"\x1b[13~", SCAN_F3}, {"\x1b[14~", SCAN_F4},
        {"\x1b[15~", SCAN_F5}, {"\x1b[17~", SCAN_F6}, {"\x1b[18~", SCAN_F7}, {"\x1b[19~", SCAN_F8},
        {"\x1b[20~", SCAN_F9}, {"\x1b[21~", SCAN_F10},
        {"\x1b[[A", SCAN_F1}, {"\x1b[[B", SCAN_F2}, {"\x1b[[C", SCAN_F3}, {"\x1b[[D", SCAN_F4},
        {"\x1b[[E", SCAN_F5},
        // arrows, normal and application mode
        {"\x1b[A", SCAN_UP}, {"\x1b[B", SCAN_DOWN}, {"\x1b[C", SCAN_RIGHT}, {"\x1b[D", SCAN_LEFT},
        {"\x1bOA", SCAN_UP}, {"\x1bOB", SCAN_DOWN}, {"\x1bOC", SCAN_RIGHT}, {"\x1bOD", SCAN_LEFT},
        // Home, End, PgUp, PgDn
        {"\x1b[H", SCAN_HOME}, {"\x1bOH", SCAN_HOME}, {"\x1b[1~", SCAN_HOME}, {"\x1b[7~", SCAN_HOME},
        {"\x1b[F", SCAN_END}, {"\x1bOF", SCAN_END}, {"\x1b[4~", SCAN_END}, {"\x1b[8~", SCAN_END},
        {"\x1b[5~", SCAN_PGUP}, {"\x1b[6~", SCAN_PGDN},
    };
}

DecodedKey decode_key_bytes(std::string_view bytes, const std::vector<KeySequence>& table, bool complete) {
    DecodedKey d;
    if (bytes.empty()) return d;
    const uint8_t first = static_cast<uint8_t>(bytes[0]);

    if (first == ESC) {
        // the longest sequence of the table that the bytes begin with
        size_t best = 0;
        uint8_t best_scan = 0;
        bool longer_possible = false;
        for (const KeySequence& s : table) {
            if (s.bytes.size() <= bytes.size()) {
                if (bytes.substr(0, s.bytes.size()) == s.bytes && s.bytes.size() > best) {
                    best = s.bytes.size();
                    best_scan = s.scan;
                }
            } else if (s.bytes.compare(0, bytes.size(), bytes) == 0) {
                longer_possible = true;
            }
        }
        if (longer_possible && !complete) return d;  // wait for the rest
        if (best > 0) {
            d.used = best;
            d.valid = true;
            d.key = extended(best_scan);
            return d;
        }
        if (bytes.size() == 1) {
            if (!complete) return d;
            d.used = 1;
            d.valid = true;
            d.key = character(ESC);
            return d;
        }
        const uint8_t second = static_cast<uint8_t>(bytes[1]);
        if (second == '[' || second == 'O') {
            // a control sequence of a key we do not know (Ctrl-arrows, F11,
            // the mouse...): skip it up to its final byte
            size_t i = 2;
            if (second == '[') {
                while (i < bytes.size() && static_cast<uint8_t>(bytes[i]) >= 0x20 &&
                       static_cast<uint8_t>(bytes[i]) < 0x40)
                    ++i;
            }
            if (i >= bytes.size()) {
                if (!complete) return d;
                d.used = bytes.size();
                return d;
            }
            d.used = i + 1;
            return d;
        }
        Key alt;
        if (alt_key(second, alt)) {
            d.used = 2;
            d.valid = true;
            d.key = alt;
            return d;
        }
        // Escape, then an ordinary key
        d.used = 1;
        d.valid = true;
        d.key = character(ESC);
        return d;
    }

    if (first == '\r' || first == '\n') {
        d.used = (first == '\r' && bytes.size() > 1 && bytes[1] == '\n') ? 2 : 1;
        d.valid = true;
        d.key = Key{SCAN_ENTER, 13, false};
        return d;
    }
    if (first == 0x7F || first == 0x08) {
        d.used = 1;
        d.valid = true;
        d.key = character(8);
        return d;
    }
    if (first < 0x80) {
        d.used = 1;
        d.valid = true;
        d.key = character(first);
        return d;
    }

    // A character beyond ASCII comes as UTF-8; it is typed as its code page
    // 437 code when the code page has it.
    const size_t length = utf8_length(first);
    if (bytes.size() < length) {
        if (!complete) return d;
        d.used = bytes.size();
        return d;
    }
    char32_t cp = 0;
    if (length == 1) {
        d.used = 1;  // a stray continuation byte
        return d;
    }
    cp = first & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i) {
        const uint8_t b = static_cast<uint8_t>(bytes[i]);
        if ((b & 0xC0) != 0x80) {
            d.used = i;  // broken sequence: skip what came so far
            return d;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    d.used = length;
    const int code = unicode_to_cp437(cp);
    if (code > 0) {
        d.valid = true;
        d.key = Key{0, static_cast<uint8_t>(code), false};
    }
    return d;
}

}  // namespace vx
