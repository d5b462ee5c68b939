// The value encodings of the matrix store, against byte patterns written out by hand.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "common/numforms.h"
#include "matrix/value_codec.h"

namespace vx {
namespace {

using Bytes = std::array<uint8_t, 8>;

// Byte 7 of an array is the top byte of the 64-bit word, so the patterns read lowest byte first:
// IEEE 1.0, 0x3FF0000000000000, is written with 0xF0, 0x3F at its end.
uint64_t bits(const Bytes& b) { return load_value_bits(b.data()); }

Bytes bytes_of(uint64_t v) {
    Bytes b{};
    store_value_bits(b.data(), v);
    return b;
}

// In a program double byte 7 is the exponent, bit 7 of byte 6 the sign and the other 55 bits the
// fraction. In an IEEE double the sign and the eleven exponent bits take byte 7 and the upper half
// of byte 6.
struct Conversion {
    const char* meaning;
    Bytes from;
    Bytes to;
};

class ProgramToIeee : public ::testing::TestWithParam<Conversion> {};

TEST_P(ProgramToIeee, GivesTheHandWrittenPattern) {
    EXPECT_EQ(bytes_of(program_to_ieee(bits(GetParam().from))), GetParam().to) << GetParam().meaning;
}

// The IEEE exponent is the program exponent plus 894, and 55 fraction bits become 52 by a shift
// down of three. Five has exponent 0x83 = 131, which gives 1025 or 2^2, and byte 6 = 0x20 is a
// fraction of 0.25, so 1.25 x 4 = 5. Exponents 0 to 2 give eight zero bytes, whatever the sign and
// fraction.
INSTANTIATE_TEST_SUITE_P(
    Patterns, ProgramToIeee,
    ::testing::Values(
        Conversion{"one", {0, 0, 0, 0, 0, 0, 0x00, 0x81}, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        Conversion{"minus one", {0, 0, 0, 0, 0, 0, 0x80, 0x81}, {0, 0, 0, 0, 0, 0, 0xF0, 0xBF}},
        Conversion{"five", {0, 0, 0, 0, 0, 0, 0x20, 0x83}, {0, 0, 0, 0, 0, 0, 0x14, 0x40}},
        // the three lowest fraction bits are dropped, not rounded
        Conversion{"low bits dropped", {0xFF, 0, 0, 0, 0, 0, 0x00, 0x81}, {0x1F, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        Conversion{"only low bits", {0x07, 0, 0, 0, 0, 0, 0x00, 0x81}, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        Conversion{"all fraction bits", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x81},
                   {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F}},
        Conversion{"exponent 3, the smallest kept", {0, 0, 0, 0, 0, 0, 0x00, 0x03}, {0, 0, 0, 0, 0, 0, 0x10, 0x38}},
        Conversion{"exponent 2 is zero", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, {0, 0, 0, 0, 0, 0, 0, 0}},
        Conversion{"exponent 0 with fraction is zero", {1, 2, 3, 4, 5, 6, 0x87, 0x00}, {0, 0, 0, 0, 0, 0, 0, 0}},
        Conversion{"exponent 255", {0, 0, 0, 0, 0, 0, 0x80, 0xFF}, {0, 0, 0, 0, 0, 0, 0xD0, 0xC7}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

class IeeeToProgram : public ::testing::TestWithParam<Conversion> {};

TEST_P(IeeeToProgram, GivesTheHandWrittenPattern) {
    EXPECT_EQ(bytes_of(ieee_to_program(bits(GetParam().from))), GetParam().to) << GetParam().meaning;
}

// Here 894 is taken off the exponent: minus two and a half has e = 1024, so exponent byte 130 =
// 0x82, and byte 6 joins the sign 0x80 to the fraction 0x20. The two directions are not inverses
// at the low end: e = 895 gives exponent 1, which program_to_ieee turns into zero.
INSTANTIATE_TEST_SUITE_P(
    Patterns, IeeeToProgram,
    ::testing::Values(
        Conversion{"one", {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, {0, 0, 0, 0, 0, 0, 0x00, 0x81}},
        Conversion{"minus two and a half", {0, 0, 0, 0, 0, 0, 0x04, 0xC0}, {0, 0, 0, 0, 0, 0, 0xA0, 0x82}},
        Conversion{"fraction moved up three bits", {0x01, 0, 0, 0, 0, 0, 0xF0, 0x3F}, {0x08, 0, 0, 0, 0, 0, 0x00, 0x81}},
        Conversion{"zero", {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        Conversion{"minus zero", {0, 0, 0, 0, 0, 0, 0, 0x80}, {0, 0, 0, 0, 0, 0, 0, 0}},
        Conversion{"e 895 gives exponent 1", {0, 0, 0, 0, 0, 0, 0xF0, 0x37}, {0, 0, 0, 0, 0, 0, 0x00, 0x01}},
        Conversion{"e 894 is below 1: zero", {0xFF, 0, 0, 0, 0, 0, 0xEF, 0x37}, {0, 0, 0, 0, 0, 0, 0, 0}},
        Conversion{"subnormal is zero", {0x01, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        Conversion{"e 1149 gives exponent 255", {0, 0, 0, 0, 0, 0, 0xD0, 0x47}, {0, 0, 0, 0, 0, 0, 0x00, 0xFF}},
        Conversion{"e 1150 is the largest", {0, 0, 0, 0, 0, 0, 0xE0, 0x47},
                   {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF}},
        Conversion{"negative beyond is the largest negative", {0, 0, 0, 0, 0, 0, 0xE0, 0xC7},
                   {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        Conversion{"infinity is the largest", {0, 0, 0, 0, 0, 0, 0xF0, 0x7F},
                   {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The exponent byte alone decides: a full fraction and a set sign under exponent 2 still count as
// zero, while exponent 3 with an empty fraction does not.
TEST(ZeroArgument, IsTheExponentByteTwoOrLess) {
    EXPECT_TRUE(is_zero_argument(bits({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02})));
    EXPECT_FALSE(is_zero_argument(bits({0, 0, 0, 0, 0, 0, 0, 0x03})));
    // exponent 3 is 2^-126: the smallest magnitude that is no zero argument
    EXPECT_FALSE(is_zero_argument(double_to_program_bits(std::ldexp(1.0, -126))));
    // The next double below 2^-126 is (2 - 2^-52) x 2^-127, so its exponent byte is 2 with a
    // nearly full fraction.
    EXPECT_TRUE(is_zero_argument(double_to_program_bits(std::nextafter(std::ldexp(1.0, -126), 0.0))));
    EXPECT_TRUE(is_zero_argument(double_to_program_bits(0.0)));
}

// The store's own program double of a host double agrees with the system's
// number forms wherever those hold the value.
TEST(ProgramDoubleOfHostDouble, AgreesWithTheNumberForms) {
    // The list reaches both ends of the range: 2^-127 has exponent byte 2, and 1.5 x 2^126 has
    // 255, the highest.
    for (double x : {1.0, -1.0, 5.0, 0.1, -1e-30, 1e30, 3.141592653589793, std::ldexp(1.0, -127),
                     std::ldexp(1.0, 126) * 1.5, -123456.789}) {
        const ProgramDouble expected = to_program_double(x);
        EXPECT_EQ(double_to_program_bits(x), load_value_bits(expected.data())) << x;
        EXPECT_EQ(program_bits_to_double(double_to_program_bits(x)), from_program_double(expected)) << x;
    }
    // beyond the range: the largest magnitude with the sign, not an error
    EXPECT_EQ(double_to_program_bits(1e300), PROGRAM_LARGEST);
    // PROGRAM_LARGEST has its sign bit clear, so setting that bit gives eight 0xFF bytes.
    EXPECT_EQ(double_to_program_bits(-std::numeric_limits<double>::infinity()), PROGRAM_LARGEST | PROGRAM_SIGN_BIT);
}

// A program double has 56 significant bits and a host double 53, so the lowest three bits decide
// the rounding. Bit 0 of byte 0 is worth 2^-55 at exponent 0x81, which makes 0x04 exactly half a
// host unit.
TEST(ProgramDoubleValue, RoundsFiftySixBitsToNearest) {
    const ProgramDouble odd{0x04, 0, 0, 0, 0, 0, 0, 0x81};  // 1 + 2^-53: a tie, to even
    EXPECT_EQ(program_bits_to_double(load_value_bits(odd.data())), 1.0);
    const ProgramDouble above{0x05, 0, 0, 0, 0, 0, 0, 0x81};  // just above the tie: up
    EXPECT_EQ(program_bits_to_double(load_value_bits(above.data())), 1.0 + std::ldexp(1.0, -52));
    // The largest value, (2 - 2^-55) x 2^126, rounds up and carries into the next power of two.
    // program_to_ieee cuts the same bits off instead and stays just below 2^127.
    EXPECT_EQ(program_bits_to_double(PROGRAM_LARGEST), std::ldexp(1.0, 127));
}

// The fast path of the value given out equals the conversion through the
// program double, around every boundary of the exponent.
TEST(IeeeValueOut, EqualsTheConversionThroughTheProgramDouble) {
    // The pairs 894/895 and 1149/1150 are where ieee_to_program changes to zero and to the largest
    // magnitude; 896/897 are program exponents 2 and 3. The ends, 0 and 2047, bring in zeros,
    // subnormals, infinities and NaNs.
    for (int e : {0, 1, 893, 894, 895, 896, 897, 1023, 1148, 1149, 1150, 2046, 2047}) {
        for (uint64_t fraction : {uint64_t{0}, uint64_t{1}, IEEE_FRACTION_MASK}) {
            for (uint64_t sign : {uint64_t{0}, IEEE_SIGN_BIT}) {
                const uint64_t v = sign | (static_cast<uint64_t>(e) << 52) | fraction;
                // From e = 1150 up the program double is the largest one, so the expected value is
                // 2^127 with the sign of v, even for a NaN.
                const double expected = program_bits_to_double(ieee_to_program(v));
                const double got = ieee_value_out(v);
                // Bits are compared because == would take 0.0 and -0.0 as equal and so miss a
                // wrong sign on a zero.
                EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected)) << "e " << e;
            }
        }
    }
}

}  // namespace
}  // namespace vx
