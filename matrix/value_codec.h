// The two value encodings of the matrix store and the conversions between them.
//
// A value is 8 bytes; here it is handled as those 8 bytes read as one
// little-endian 64-bit word ("value bits"), so that byte 7 is bits 56..63.
//
//   IEEE double     bit 63 sign, bits 52..62 exponent e (bias 1023), 52 fraction bits.
//   program double  bits 56..63 exponent E (bias 128, E = 0 is zero whatever the
//                   rest holds), bit 55 sign, bits 0..54 the 55-bit fraction.
//
// Both describe 1.f x 2^(exponent - bias'), with e - 1023 = E - 129, so the
// exponents differ by 894. In both encodings the magnitude (sign cleared) grows
// with the bit pattern read as an unsigned number, which is what the zero
// threshold test relies on.
//
// The conversions are those of the store's boundary in IEEE mode:
//   program -> IEEE: E <= 2 gives 0; else the sign stays, e = E + 894, and the
//                    fraction is the top 52 of the 55 bits (three bits dropped,
//                    no rounding).
//   IEEE -> program: either zero gives eight zero bytes; else E = e - 894; below
//                    1 gives 0; above 255 gives the largest magnitude with the
//                    sign; otherwise sign and 52 fraction bits are carried over
//                    and the three lowest fraction bits are 0.
#pragma once

#include <bit>
#include <cstdint>

namespace vx {

inline constexpr uint64_t IEEE_SIGN_BIT = uint64_t{1} << 63;
inline constexpr uint64_t PROGRAM_SIGN_BIT = uint64_t{1} << 55;
inline constexpr uint64_t PROGRAM_FRACTION_MASK = PROGRAM_SIGN_BIT - 1;
inline constexpr uint64_t IEEE_FRACTION_MASK = (uint64_t{1} << 52) - 1;
// Bytes 0 to 5 FFh, byte 6 7Fh, byte 7 FFh: the largest positive program double.
inline constexpr uint64_t PROGRAM_LARGEST = 0xFF7FFFFFFFFFFFFFull;
inline constexpr int EXPONENT_DISTANCE = 894;

// The exponent byte (byte 7) of a program double.
constexpr int program_exponent(uint64_t program) { return static_cast<int>(program >> 56); }

// A value passed in counts as zero when its exponent byte is 2 or less, i.e.
// its magnitude is below 2^-126.
constexpr bool is_zero_argument(uint64_t program) { return program_exponent(program) <= 2; }

constexpr uint64_t program_to_ieee(uint64_t program) {
    const int exponent = program_exponent(program);
    if (exponent <= 2) return 0;
    const uint64_t sign = (program & PROGRAM_SIGN_BIT) ? IEEE_SIGN_BIT : 0;
    const uint64_t fraction = (program & PROGRAM_FRACTION_MASK) >> 3;
    return sign | (static_cast<uint64_t>(exponent + EXPONENT_DISTANCE) << 52) | fraction;
}

constexpr uint64_t ieee_to_program(uint64_t ieee) {
    if ((ieee & ~IEEE_SIGN_BIT) == 0) return 0;
    const uint64_t sign = (ieee & IEEE_SIGN_BIT) ? PROGRAM_SIGN_BIT : 0;
    const int exponent = static_cast<int>((ieee >> 52) & 0x7FF) - EXPONENT_DISTANCE;
    if (exponent < 1) return 0;
    if (exponent > 255) return PROGRAM_LARGEST | sign;
    return (static_cast<uint64_t>(exponent) << 56) | sign | ((ieee & IEEE_FRACTION_MASK) << 3);
}

// The value of a program double as a host double: 1 + 55 fraction bits rounded
// to the 53 bits of an IEEE double (to nearest, ties to even); E = 0 gives 0.
inline double program_bits_to_double(uint64_t program) {
    const int exponent = program_exponent(program);
    if (exponent == 0) return 0.0;
    const double mantissa = static_cast<double>((uint64_t{1} << 55) | (program & PROGRAM_FRACTION_MASK));
    // 2^(E - 129 - 55), a normal double for every E from 1 to 255.
    const double scale = std::bit_cast<double>(static_cast<uint64_t>(exponent - 184 + 1023) << 52);
    const double v = mantissa * scale;
    return (program & PROGRAM_SIGN_BIT) ? -v : v;
}

// A stored IEEE value given out as a host double: through the program double
// (IEEE -> program above), so below 2^-128 it is 0 and beyond the program
// double's range it is the largest magnitude with the sign.
inline double ieee_value_out(uint64_t ieee) {
    const int e = static_cast<int>((ieee >> 52) & 0x7FF);
    // E = e - 894 within 1..255: the program double holds the value exactly.
    if (e >= 1 + EXPONENT_DISTANCE && e <= 255 + EXPONENT_DISTANCE) return std::bit_cast<double>(ieee);
    return program_bits_to_double(ieee_to_program(ieee));
}

// The program double of a host double: exact within the program double's range
// (a host double has fewer fraction bits), 0 below it, the largest magnitude
// with the sign beyond it (infinities and NaN included).
inline uint64_t double_to_program_bits(double x) { return ieee_to_program(std::bit_cast<uint64_t>(x)); }

// Value bits to and from the 8 bytes at p (least significant byte first).
inline uint64_t load_value_bits(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
inline void store_value_bits(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace vx
