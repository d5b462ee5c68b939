// The program start constants: every program of the suite has them with the
// same values. They are not part of the run record.
#pragma once

#include <cstdint>
#include <string_view>

namespace vx {

inline constexpr int16_t NAME_LIMIT = 800;   // last index of name_table; marks the record as initialised
inline constexpr int16_t CODE_LIMIT = 1200;  // last index of code_table
inline constexpr int16_t VALUE_LIMIT = 2000; // last index of value_table
inline constexpr int16_t ONE = 1, TWO = 2, THREE = 3, FOUR = 4, FIVE = 5, SIX = 6, SEVEN = 7, EIGHT = 8;
inline constexpr int16_t TITLE_COLUMN = 16;  // column of screen titles
inline constexpr int16_t PAGE_COLUMN = 75;   // column of the four-digit page number
inline constexpr std::string_view BLANK_LINE =
    "                                                                                ";  // 80 blanks
inline constexpr int16_t TRUE = -1;
inline constexpr float PLUS_INFINITY = 1E+38f;   // no upper bound (compared for equality)
inline constexpr float MINUS_INFINITY = -1E+38f; // no lower bound
inline constexpr float ZERO = 0.0f;
inline constexpr float SMALL = 1E-08f;           // smallest magnitude treated as non-zero in model data
inline constexpr float EPSILON_VALUE = 1.192093E-07f;  // 8388609 x 2^-46

static_assert(BLANK_LINE.size() == 80);

}  // namespace vx
