// Data keys and the names built from them, as the generator builds them and
// the plan format of the system's own spells them; and the record kinds of
// VX.DTA that carry a key.
//
// A key packs a group number g and an item number t as g x 10000 + t:
//
//   key name        "#t" (g <= 0), "@g #t" (g > 0)     the column of the key
//   demand row      "demand#t"
//   supply row      "supply#t"
//   resource row    "r@g #t" (the "@" form even for g = 0)
//
// where text(x) is the general numeric text form without its first character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Names built from keys.
inline constexpr std::string_view KEY_PREFIX = "#";
inline constexpr std::string_view GROUP_PREFIX = "@";
inline constexpr std::string_view GROUP_ITEM_SEPARATOR = " #";
inline constexpr std::string_view DEMAND_ROW = "demand";
inline constexpr std::string_view SUPPLY_ROW = "supply";
inline constexpr std::string_view RESOURCE_ROW = "r";

// Record kinds of VX.DTA with a body (every other kind is a header alone).
inline constexpr int16_t RECORD_COLUMN_DATA = 4;
inline constexpr int16_t RECORD_TRANSFER = 5;
inline constexpr int16_t RECORD_ROW_ENTRY = 6;

// A key split into group g and item t: g = FIX(key / 10000) as a 16-bit
// integer (beyond 16 bits is run-time error 6), t = key - g x 10000, both
// formed in double precision.
struct KeySplit {
    int16_t group;
    double item;
};
KeySplit split_key(double key);

// text(x): the general numeric text form without its first character.
std::string key_text(double x);
std::string key_text(int16_t x);
// "#" + text(t), or "@" + text(g) + " #" + text(t) when g > 0.
std::string key_name_of(int16_t group, double item);
std::string demand_row_name(double item);
std::string supply_row_name(double item);
std::string resource_row_name(int16_t group, double item);

}  // namespace vx
