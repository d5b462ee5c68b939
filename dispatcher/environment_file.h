// The environment file VX-ENV.CON: random access, 64-byte records numbered
// from 1. Records 1 to 49 belong to the suite's other programs (an
// installation writes them as blanks); the dispatcher reads 50 to 55.
// Integers are 16-bit little-endian words, reals 4-byte program singles,
// texts fixed-width fields padded with blanks.
//
//   record  bytes   content
//   50      0-14    identification "VORTALINE-ENV01" (30-59 not read)
//   51      0-3     real report_zero_threshold
//           4-7     not read
//           8-11    real option_value_3
//           12-15   real time_per_cell
//           16-17   objective_mode (18-19 not read)
//           20-25   objective row name, 6 characters
//           26-27   trace_interval
//           28-29   trace_flags (above 7 read as 0)
//           30-31   option_bits
//           32-33   option_word_10
//           34-53   option_text, 20 characters
//   52      0-1     w: tune_record = w \ 16, w AND 15 = display-kind override
//           2-31    data_path, 30 characters
//           32-61   second_path, 30 characters
//   53, 54  0-1     w: palette_high = w \ 256, palette_low = w AND 255
//           2-3     border_attr
//           4-23    screen_colour[1..10]
//           24-43   screen_highlight[1..10]
//   55      0-29    third_path, 30 characters
//           30-59   system_path, 30 characters
//
// Record 53 holds the colours of a monochrome adapter, 54 those of a colour
// adapter. This header is the one place of the layout: the dispatcher reads
// it, `vx install` writes it and `vx dump` shows it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/numforms.h"

namespace vx {

inline constexpr size_t ENV_RECORD_LENGTH = 64;
inline constexpr int ENV_ID_RECORD = 50;
inline constexpr int ENV_OPTIONS_RECORD = 51;
inline constexpr int ENV_PATHS_RECORD = 52;
inline constexpr int ENV_MONO_COLOURS_RECORD = 53;
inline constexpr int ENV_COLOUR_COLOURS_RECORD = 54;
inline constexpr int ENV_SYSTEM_RECORD = 55;
inline constexpr int ENV_RECORD_COUNT = 55;
inline constexpr size_t ENV_ID_LENGTH = 15;
inline constexpr size_t ENV_PATH_WIDTH = 30;
inline constexpr size_t ENV_OBJECTIVE_NAME_WIDTH = 6;
inline constexpr size_t ENV_OPTION_TEXT_WIDTH = 20;
inline constexpr int ENV_COLOUR_WORDS = 10;

using EnvRecord = std::array<uint8_t, ENV_RECORD_LENGTH>;

// Byte offsets of the fields (see the table above).
namespace env_offset {
inline constexpr size_t ZERO_THRESHOLD = 0, OPTION_VALUE_3 = 8, TIME_PER_CELL = 12, OBJECTIVE_MODE = 16,
                        OBJECTIVE_NAME = 20, TRACE_INTERVAL = 26, TRACE_FLAGS = 28, OPTION_BITS = 30,
                        OPTION_WORD_10 = 32, OPTION_TEXT = 34;
inline constexpr size_t TUNE_WORD = 0, DATA_PATH = 2, SECOND_PATH = 32;
inline constexpr size_t PALETTE_WORD = 0, BORDER_ATTR = 2, COLOURS = 4, HIGHLIGHTS = 24;
inline constexpr size_t THIRD_PATH = 0, SYSTEM_PATH = 30;
}  // namespace env_offset

// The colour record of one adapter kind, as stored.
struct EnvColours {
    int16_t palette_word = 0;
    int16_t border_attr = 0;
    std::array<int16_t, ENV_COLOUR_WORDS> colour{};     // screen_colour[1..10]
    std::array<int16_t, ENV_COLOUR_WORDS> highlight{};  // screen_highlight[1..10]
};

// Records 50 to 55 as stored (texts as written, before the reader drops blanks).
struct EnvContents {
    std::string identification = std::string(ENV_ID_LENGTH, ' ');
    float report_zero_threshold = 0;
    float option_value_3 = 0;
    float time_per_cell = 0;
    int16_t objective_mode = 0;
    std::string objective_name;
    int16_t trace_interval = 0;
    int16_t trace_flags = 0;
    int16_t option_bits = 0;
    int16_t option_word_10 = 0;
    std::string option_text;
    int16_t tune_word = 0;  // tune_record x 16 + display-kind override
    std::string data_path, second_path, third_path, system_path;
    EnvColours mono, colour;
};

inline void env_put_text(EnvRecord& r, size_t offset, std::string_view text, size_t width) {
    const std::string t = pad_cut(text, width);
    for (size_t i = 0; i < width; ++i) r[offset + i] = static_cast<uint8_t>(t[i]);
}
inline std::string env_get_text(const EnvRecord& r, size_t offset, size_t width) {
    return std::string(r.begin() + static_cast<std::ptrdiff_t>(offset),
                       r.begin() + static_cast<std::ptrdiff_t>(offset + width));
}
inline void env_put_single(EnvRecord& r, size_t offset, float x) {
    const ProgramSingle b = to_program_single(x);
    for (size_t i = 0; i < 4; ++i) r[offset + i] = b[i];
}
inline float env_get_single(const EnvRecord& r, size_t offset) {
    return from_program_single(ProgramSingle{r[offset], r[offset + 1], r[offset + 2], r[offset + 3]});
}
inline int16_t env_get_word(const EnvRecord& r, size_t offset) { return get_word(&r[offset]); }
inline void env_put_word(EnvRecord& r, size_t offset, int16_t v) { put_word(&r[offset], v); }

inline EnvRecord env_blank_record() {
    EnvRecord r;
    r.fill(' ');
    return r;
}

// Record n (1 to 55) of an environment file with these contents.
inline EnvRecord encode_env_record(const EnvContents& c, int n) {
    using namespace env_offset;
    EnvRecord r = env_blank_record();
    if (n == ENV_ID_RECORD) {
        env_put_text(r, 0, c.identification, ENV_ID_LENGTH);
    } else if (n == ENV_OPTIONS_RECORD) {
        env_put_single(r, ZERO_THRESHOLD, c.report_zero_threshold);
        env_put_single(r, 4, 0.0f);
        env_put_single(r, OPTION_VALUE_3, c.option_value_3);
        env_put_single(r, TIME_PER_CELL, c.time_per_cell);
        env_put_word(r, OBJECTIVE_MODE, c.objective_mode);
        env_put_word(r, OBJECTIVE_MODE + 2, 0);
        env_put_text(r, OBJECTIVE_NAME, c.objective_name, ENV_OBJECTIVE_NAME_WIDTH);
        env_put_word(r, TRACE_INTERVAL, c.trace_interval);
        env_put_word(r, TRACE_FLAGS, c.trace_flags);
        env_put_word(r, OPTION_BITS, c.option_bits);
        env_put_word(r, OPTION_WORD_10, c.option_word_10);
        env_put_text(r, OPTION_TEXT, c.option_text, ENV_OPTION_TEXT_WIDTH);
    } else if (n == ENV_PATHS_RECORD) {
        env_put_word(r, TUNE_WORD, c.tune_word);
        env_put_text(r, DATA_PATH, c.data_path, ENV_PATH_WIDTH);
        env_put_text(r, SECOND_PATH, c.second_path, ENV_PATH_WIDTH);
    } else if (n == ENV_MONO_COLOURS_RECORD || n == ENV_COLOUR_COLOURS_RECORD) {
        const EnvColours& k = n == ENV_MONO_COLOURS_RECORD ? c.mono : c.colour;
        env_put_word(r, PALETTE_WORD, k.palette_word);
        env_put_word(r, BORDER_ATTR, k.border_attr);
        for (int i = 0; i < ENV_COLOUR_WORDS; ++i) {
            env_put_word(r, COLOURS + 2 * static_cast<size_t>(i), k.colour[static_cast<size_t>(i)]);
            env_put_word(r, HIGHLIGHTS + 2 * static_cast<size_t>(i), k.highlight[static_cast<size_t>(i)]);
        }
    } else if (n == ENV_SYSTEM_RECORD) {
        env_put_text(r, THIRD_PATH, c.third_path, ENV_PATH_WIDTH);
        env_put_text(r, SYSTEM_PATH, c.system_path, ENV_PATH_WIDTH);
    }
    return r;
}

// The contents of records 50 to 55 (records[0] is record 50), texts as stored.
inline EnvContents decode_env_records(const std::array<EnvRecord, 6>& records) {
    using namespace env_offset;
    EnvContents c;
    const EnvRecord& r50 = records[0];
    const EnvRecord& r51 = records[1];
    const EnvRecord& r52 = records[2];
    const EnvRecord& r55 = records[5];
    c.identification = env_get_text(r50, 0, ENV_ID_LENGTH);
    c.report_zero_threshold = env_get_single(r51, ZERO_THRESHOLD);
    c.option_value_3 = env_get_single(r51, OPTION_VALUE_3);
    c.time_per_cell = env_get_single(r51, TIME_PER_CELL);
    c.objective_mode = env_get_word(r51, OBJECTIVE_MODE);
    c.objective_name = env_get_text(r51, OBJECTIVE_NAME, ENV_OBJECTIVE_NAME_WIDTH);
    c.trace_interval = env_get_word(r51, TRACE_INTERVAL);
    c.trace_flags = env_get_word(r51, TRACE_FLAGS);
    c.option_bits = env_get_word(r51, OPTION_BITS);
    c.option_word_10 = env_get_word(r51, OPTION_WORD_10);
    c.option_text = env_get_text(r51, OPTION_TEXT, ENV_OPTION_TEXT_WIDTH);
    c.tune_word = env_get_word(r52, TUNE_WORD);
    c.data_path = env_get_text(r52, DATA_PATH, ENV_PATH_WIDTH);
    c.second_path = env_get_text(r52, SECOND_PATH, ENV_PATH_WIDTH);
    for (int which = 0; which < 2; ++which) {
        const EnvRecord& r = records[static_cast<size_t>(3 + which)];
        EnvColours& k = which == 0 ? c.mono : c.colour;
        k.palette_word = env_get_word(r, PALETTE_WORD);
        k.border_attr = env_get_word(r, BORDER_ATTR);
        for (int i = 0; i < ENV_COLOUR_WORDS; ++i) {
            k.colour[static_cast<size_t>(i)] = env_get_word(r, COLOURS + 2 * static_cast<size_t>(i));
            k.highlight[static_cast<size_t>(i)] = env_get_word(r, HIGHLIGHTS + 2 * static_cast<size_t>(i));
        }
    }
    c.third_path = env_get_text(r55, THIRD_PATH, ENV_PATH_WIDTH);
    c.system_path = env_get_text(r55, SYSTEM_PATH, ENV_PATH_WIDTH);
    return c;
}

}  // namespace vx
