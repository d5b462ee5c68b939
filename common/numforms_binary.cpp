// The program single and program double binary forms.
#include <cmath>
#include <cstring>

#include "common/numforms.h"
#include "platform/errors.h"

namespace vx {

namespace {

// Splits a finite non-zero x into sign, program exponent E and the fraction
// bits below the leading 1 (`bits` of them). E outside 1..255 is left to the caller.
struct Parts {
    bool negative;
    int exponent;
    uint64_t fraction;
};

Parts split(double x, int bits) {
    int k = 0;
    const double m = std::frexp(std::fabs(x), &k);  // |x| = m x 2^k, m in [0.5, 1)
    // 1.f x 2^(E - 129) = m x 2^k  =>  E = k + 128, fraction = (2m - 1) x 2^bits
    const double scaled = std::ldexp(2.0 * m - 1.0, bits);
    return Parts{std::signbit(x), k + 128, static_cast<uint64_t>(scaled)};
}

}  // namespace

ProgramSingle to_program_single(float x) {
    ProgramSingle b{};
    if (std::isnan(x) || std::isinf(x)) raise_error(ERR_OVERFLOW, "single beyond range");
    if (x == 0.0f) return b;
    const Parts p = split(x, 23);
    if (p.exponent > 255) raise_error(ERR_OVERFLOW, "single beyond range");
    if (p.exponent < 1) return b;  // below the smallest magnitude: zero
    b[0] = static_cast<uint8_t>(p.fraction & 0xFF);
    b[1] = static_cast<uint8_t>((p.fraction >> 8) & 0xFF);
    b[2] = static_cast<uint8_t>(((p.fraction >> 16) & 0x7F) | (p.negative ? 0x80 : 0));
    b[3] = static_cast<uint8_t>(p.exponent);
    return b;
}

float from_program_single(const ProgramSingle& b) {
    if (b[3] == 0) return 0.0f;
    const uint32_t fraction = b[0] | (b[1] << 8) | ((b[2] & 0x7F) << 16);
    const double mant = 1.0 + std::ldexp(static_cast<double>(fraction), -23);
    const double v = std::ldexp(mant, b[3] - 129);
    // Exact for E from 3 to 255 (normal IEEE singles). For E = 1 and 2 the
    // value lies below 2^-126, where an IEEE single is subnormal and keeps 22
    // or 23 bits: the cast rounds to nearest there. Every IEEE single of the
    // range comes back unchanged, since it carried no more bits to begin with.
    return static_cast<float>((b[2] & 0x80) ? -v : v);
}

ProgramDouble to_program_double(double x) {
    ProgramDouble b{};
    if (std::isnan(x) || std::isinf(x)) raise_error(ERR_OVERFLOW, "double beyond range");
    if (x == 0.0) return b;
    // 2^127 is what the largest program double, (2 - 2^-55) x 2^126, reads as
    // in 53 bits: it goes back as that largest value, so the two forms can be
    // converted back and forth over the whole range.
    if (std::fabs(x) == 0x1p127) {
        b = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF};
        if (x < 0) b[6] = 0xFF;
        return b;
    }
    const Parts p = split(x, 55);
    if (p.exponent > 255) raise_error(ERR_OVERFLOW, "double beyond range");
    if (p.exponent < 1) return b;
    for (int i = 0; i < 6; ++i) b[i] = static_cast<uint8_t>((p.fraction >> (8 * i)) & 0xFF);
    b[6] = static_cast<uint8_t>(((p.fraction >> 48) & 0x7F) | (p.negative ? 0x80 : 0));
    b[7] = static_cast<uint8_t>(p.exponent);
    return b;
}

double from_program_double(const ProgramDouble& b) {
    if (b[7] == 0) return 0.0;
    uint64_t fraction = 0;
    for (int i = 0; i < 6; ++i) fraction |= static_cast<uint64_t>(b[i]) << (8 * i);
    fraction |= static_cast<uint64_t>(b[6] & 0x7F) << 48;
    // 1 + 55 fraction bits rounded to the 53 bits of an IEEE double (to nearest,
    // ties to even): the conversion of the integer 2^55 + f does exactly that.
    const double mant = static_cast<double>((uint64_t{1} << 55) | fraction);
    const double v = std::ldexp(mant, b[7] - 129 - 55);
    return (b[6] & 0x80) ? -v : v;
}

float narrow_to_single(double x) {
    if (!std::isfinite(x)) raise_error(ERR_OVERFLOW, "single beyond range");
    if (x == 0.0) return 0.0f;
    // Round the magnitude to 24 significant bits (to nearest, ties to even).
    int k = 0;
    const double m = std::frexp(std::fabs(x), &k);          // |x| = m x 2^k, m in [0.5, 1)
    const double r = std::ldexp(std::nearbyint(std::ldexp(m, 24)), k - 24);
    // The largest program single is (2 - 2^-23) x 2^126, the smallest 2^-128;
    // a magnitude below the smallest is zero, as in the program form.
    constexpr double largest = 0x1.fffffep126;
    constexpr double smallest = 0x1p-128;
    if (r > largest) raise_error(ERR_OVERFLOW, "single beyond range");
    if (r < smallest) return 0.0f;
    // Below 2^-126 an IEEE single holds fewer than 24 bits: the cast rounds
    // once more there.
    return static_cast<float>(std::signbit(x) ? -r : r);
}

std::string pad_cut(std::string_view text, size_t width) {
    std::string s(text);
    s.append(width, ' ');
    s.resize(width);
    return s;
}

}  // namespace vx
