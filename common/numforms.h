// Number forms: the program single and program double binary reals, and the
// general numeric text form in its three uses.
//
// Program double (8 bytes): byte 7 = exponent E, bias 128, E = 0 means zero
// whatever the other bytes hold; bit 7 of byte 6 = sign; bits 6..0 of byte 6,
// then bytes 5..0 = the 55-bit fraction below an implied leading 1.
// Value = (-1)^sign x 1.f x 2^(E - 129).
// Program single (4 bytes): byte 3 = E, bit 7 of byte 2 = sign, the 23-bit
// fraction in bits 6..0 of byte 2 and bytes 1, 0; same value rule.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

using ProgramSingle = std::array<uint8_t, 4>;
using ProgramDouble = std::array<uint8_t, 8>;

// IEEE to the program forms; a value beyond what the form can hold is
// run-time error 6 (overflow); a magnitude below its smallest value gives zero.
ProgramSingle to_program_single(float x);
ProgramDouble to_program_double(double x);
// The program forms to IEEE; E = 0 gives 0.
float from_program_single(const ProgramSingle& b);
double from_program_double(const ProgramDouble& b);

// A double narrowed to a single: rounded to 24 significant bits; beyond the
// single range is run-time error 6.
float narrow_to_single(double x);

enum class NumberKind { integer, single, double_precision };

// The general numeric text form with its sign position (5 gives " 5").
std::string number_text(double x, NumberKind kind);
// Without the sign position for a non-negative x (5 gives "5", -5 gives "-5"):
// the form inside names, file names and list files.
std::string plain_number_text(double x, NumberKind kind);
// As an item of a screen or report line: with the sign position and a blank after.
std::string number_item(double x, NumberKind kind);

// Shorthands by the value's own type.
inline std::string number_text(long x) { return number_text(static_cast<double>(x), NumberKind::integer); }
inline std::string number_text(int x) { return number_text(static_cast<long>(x)); }
inline std::string number_text(float x) { return number_text(static_cast<double>(x), NumberKind::single); }
inline std::string number_text(double x) { return number_text(x, NumberKind::double_precision); }
inline std::string plain_number_text(long x) { return plain_number_text(static_cast<double>(x), NumberKind::integer); }
inline std::string plain_number_text(int x) { return plain_number_text(static_cast<long>(x)); }
inline std::string plain_number_text(float x) { return plain_number_text(static_cast<double>(x), NumberKind::single); }
inline std::string plain_number_text(double x) { return plain_number_text(x, NumberKind::double_precision); }

// A text padded and cut to `width` characters: width blanks appended, then
// cut to the first `width` characters.
std::string pad_cut(std::string_view text, size_t width);

// Little-endian 16-bit words in byte buffers.
inline int16_t get_word(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
inline void put_word(uint8_t* p, int16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}

}  // namespace vx
