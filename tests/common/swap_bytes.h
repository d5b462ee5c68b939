// A swap file VX.SWP put together byte by byte from its record table:
// 34-byte records, words little-endian, texts padded with blanks.
#pragma once

#include <cstdint>
#include <string>

namespace vxtest {

struct SwapBytes {
    std::string bytes;

    void word(int record, int offset, int16_t v) {
        grow(record);
        const size_t at = static_cast<size_t>(record - 1) * 34 + static_cast<size_t>(offset);
        bytes[at] = static_cast<char>(v & 0xFF);
        bytes[at + 1] = static_cast<char>((static_cast<uint16_t>(v) >> 8) & 0xFF);
    }
    void text(int record, int offset, const std::string& t) {
        grow(record);
        bytes.replace(static_cast<size_t>(record - 1) * 34 + static_cast<size_t>(offset), t.size(), t);
    }
    void grow(int record) {
        if (bytes.size() < static_cast<size_t>(record) * 34) bytes.resize(static_cast<size_t>(record) * 34, '\0');
    }

    // Record 11, word w (1 to 11) at bytes 2(w-1).
    void record11(int w, int16_t v) { word(11, 2 * (w - 1), v); }

    // A valid file as an application session would write it: screen k shown
    // from line 10k in file C:\SCREENk.TXT; saved_name_count 0, names_carried
    // -1, swap_word_2 21, swap_word_3 22, plan 7, scenario 3, session_mode 1,
    // key_code 59, handoff_code 99, swap_word 23, handoff_arg 24.
    static SwapBytes session() {
        SwapBytes s;
        s.word(1, 0, -1);
        s.text(1, 2, "FIRST-HALF-OF-THE-LONG-TEXT-0001");   // 32 characters
        s.word(2, 0, -1);
        s.text(2, 2, "SECOND-HALF-OF-THE-LONG-TEXT-064");   // 32 characters
        for (int k = 1; k <= 8; ++k) {
            s.word(k + 2, 0, static_cast<int16_t>(10 * k));
            s.text(k + 2, 2, "C:\\SCREEN" + std::to_string(k) + ".TXT                   ");  // 30
            s.text(k + 2, 32, "  ");
        }
        const int16_t words[11] = {0, -1, 21, 22, 7, 3, 1, 59, 99, 23, 24};
        for (int w = 1; w <= 11; ++w) s.record11(w, words[w - 1]);
        return s;
    }
};

}  // namespace vxtest
