// Number forms: the program single and program double byte patterns, the
// narrowing of a double to 24 bits, the range of the program forms, and the
// general numeric text form in its three uses.
#include <gtest/gtest.h>

#include <ostream>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <limits>
#include <string>

#include "common/numforms.h"
#include "platform/errors.h"
#include "tests/support/errors.h"

namespace {

// Parameters show by their name in the test output.
template <class T>
    requires requires(const T& t) { t.name; }
void PrintTo(const T& t, std::ostream* os) {
    *os << t.name;
}

using vx::NumberKind;
using vx::ProgramDouble;
using vx::ProgramSingle;

using vx::test::error_number_of;

// ---- Program single: bytes 0..3, byte 3 = E (bias 128, value 1.f x 2^(E-129)),
// bit 7 of byte 2 = sign, the 23-bit fraction in bits 6..0 of byte 2, byte 1, byte 0.
struct SingleCase {
    const char* name;
    float value;
    ProgramSingle bytes;
};

const SingleCase single_cases[] = {
    // 1.0 = 1.0 x 2^0: E = 129 = 81h, fraction 0.
    {"one", 1.0f, {0x00, 0x00, 0x00, 0x81}},
    // -1.0: the same with the sign bit, byte 2 = 80h.
    {"minus_one", -1.0f, {0x00, 0x00, 0x80, 0x81}},
    // 0.5 = 1.0 x 2^-1: E = 128 = 80h.
    {"half", 0.5f, {0x00, 0x00, 0x00, 0x80}},
    // 1E+38 = 1.1754943508... x 2^126: E = 126 + 129 = 255 = FFh; the fraction
    // .1754943508... x 2^23 = 1472153.315... rounds to 1472153 = 167699h:
    // byte 2 = 16h, byte 1 = 76h, byte 0 = 99h.
    {"plus_infinity", 1E+38f, {0x99, 0x76, 0x16, 0xFF}},
    {"minus_infinity", -1E+38f, {0x99, 0x76, 0x96, 0xFF}},
    // 1.192093E-07 = 8388609 x 2^-46 = (1 + 2^-23) x 2^-23: E = -23 + 129 =
    // 106 = 6Ah, fraction = the lowest bit.
    {"epsilon", 1.192093E-07f, {0x01, 0x00, 0x00, 0x6A}},
    // The largest, (2 - 2^-23) x 2^126: E = FFh, every fraction bit set.
    {"largest", 0x1.fffffep126f, {0xFF, 0xFF, 0x7F, 0xFF}},
    // The smallest, 2^-128: E = 1.
    {"smallest", 0x1p-128f, {0x00, 0x00, 0x00, 0x01}},
    // 2.5 = 1.25 x 2^1: E = 82h, fraction .25 x 2^23 = 200000h: byte 2 = 20h.
    {"two_and_a_half", 2.5f, {0x00, 0x00, 0x20, 0x82}},
};

class SingleBytes : public ::testing::TestWithParam<SingleCase> {};

TEST_P(SingleBytes, WritesAndReadsThePattern) {
    const SingleCase& c = GetParam();
    EXPECT_EQ(vx::to_program_single(c.value), c.bytes);
    const float back = vx::from_program_single(c.bytes);
    EXPECT_EQ(std::memcmp(&back, &c.value, 4), 0) << back;
}

INSTANTIATE_TEST_SUITE_P(Patterns, SingleBytes, ::testing::ValuesIn(single_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Program double: bytes 0..7, byte 7 = E, bit 7 of byte 6 = sign, the
// 55-bit fraction in bits 6..0 of byte 6, then bytes 5 to 0.
struct DoubleCase {
    const char* name;
    double value;
    ProgramDouble bytes;
};

const DoubleCase double_cases[] = {
    {"one", 1.0, {0, 0, 0, 0, 0, 0, 0x00, 0x81}},
    {"minus_one", -1.0, {0, 0, 0, 0, 0, 0, 0x80, 0x81}},
    {"half", 0.5, {0, 0, 0, 0, 0, 0, 0x00, 0x80}},
    // 1E+38 as an IEEE double is 1.1754943508222875 x 2^126 with the 52-bit
    // fraction 2CED32A16A1B1h; the program double holds it in 55 bits, three
    // places further left: 16769950B50D88h, E = FFh.
    {"plus_infinity", 1E+38, {0x88, 0x0D, 0xB5, 0x50, 0x99, 0x76, 0x16, 0xFF}},
    // The single 1.192093E-07 widened: (1 + 2^-23) x 2^-23, E = 6Ah; the 2^-23
    // of the fraction is bit 55 - 23 = 32, the lowest bit of byte 4.
    {"epsilon", static_cast<double>(1.192093E-07f), {0, 0, 0, 0, 0x01, 0, 0, 0x6A}},
};

class DoubleBytes : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(DoubleBytes, WritesAndReadsThePattern) {
    const DoubleCase& c = GetParam();
    EXPECT_EQ(vx::to_program_double(c.value), c.bytes);
    EXPECT_EQ(vx::from_program_double(c.bytes), c.value);
}

INSTANTIATE_TEST_SUITE_P(Patterns, DoubleBytes, ::testing::ValuesIn(double_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramForms, ExponentZeroIsZeroWhateverTheOtherBytesHold) {
    EXPECT_EQ(vx::from_program_single({0x12, 0x34, 0xD6, 0x00}), 0.0f);
    EXPECT_EQ(vx::from_program_single({0xFF, 0xFF, 0xFF, 0x00}), 0.0f);
    EXPECT_EQ(vx::from_program_double({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x00}), 0.0);
    EXPECT_EQ(vx::from_program_double({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}), 0.0);
}

TEST(ProgramForms, ZeroAndNegativeZeroAreWrittenAsZeroBytes) {
    EXPECT_EQ(vx::to_program_single(0.0f), (ProgramSingle{0, 0, 0, 0}));
    EXPECT_EQ(vx::to_program_single(-0.0f), (ProgramSingle{0, 0, 0, 0}));
    EXPECT_EQ(vx::to_program_double(-0.0), (ProgramDouble{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ProgramForms, ADoubleOf56BitsIsRoundedToTheNearestIeeeDouble) {
    // 1 + 55 fraction bits all set = 2 - 2^-55: nearest IEEE double is 2.0.
    EXPECT_EQ(vx::from_program_double({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x81}), 2.0);
    // Only the lowest fraction bit set: 1 + 2^-55 rounds to 1.0.
    EXPECT_EQ(vx::from_program_double({0x01, 0, 0, 0, 0, 0, 0x00, 0x81}), 1.0);
    // Bit 3 of byte 0 is the IEEE double's lowest bit: 1 + 2^-52.
    EXPECT_EQ(vx::from_program_double({0x08, 0, 0, 0, 0, 0, 0x00, 0x81}), 1.0 + 0x1p-52);
}

TEST(ProgramForms, TheLargestDoubleGoesBackAndForthWithoutOverflow) {
    // (2 - 2^-55) x 2^126 reads as 2^127 in 53 bits; 2^127 goes back as that
    // largest program double, with its sign; anything beyond is overflow.
    const ProgramDouble largest{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF};
    const ProgramDouble largest_negative{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(vx::from_program_double(largest), 0x1p127);
    EXPECT_EQ(vx::to_program_double(0x1p127), largest);
    EXPECT_EQ(vx::to_program_double(-0x1p127), largest_negative);
    EXPECT_EQ(vx::to_program_double(vx::from_program_double(largest_negative)), largest_negative);
}

TEST(ProgramForms, ASingleWidenedKeepsItsValueExactly) {
    for (float f : {1.192093E-07f, 1E+38f, -2.5f, 0.1f, 0x1p-128f, 0x1.fffffep126f, 3.14159274f}) {
        const double widened = vx::from_program_double(vx::to_program_double(static_cast<double>(f)));
        EXPECT_EQ(widened, static_cast<double>(f)) << f;
        EXPECT_EQ(vx::narrow_to_single(widened), f) << f;
    }
}

struct NarrowCase {
    const char* name;
    double value;
    float expected;
};

const NarrowCase narrow_cases[] = {
    {"exact", 1.5, 1.5f},
    {"tie_goes_to_even_down", 1.0 + 0x1p-24, 1.0f},
    {"tie_goes_to_even_up", 1.0 + 3 * 0x1p-24, 1.0f + 0x1p-22f},
    {"above_the_tie", 1.0 + 0x1p-24 + 0x1p-40, 1.0f + 0x1p-23f},
    {"below_the_tie", 1.0 + 0x1p-24 - 0x1p-40, 1.0f},
    {"negative", -(1.0 + 0x1p-24 + 0x1p-40), -(1.0f + 0x1p-23f)},
    {"one_tenth", 0.1, 0.1f},
    {"carries_into_the_exponent", 2.0 - 0x1p-25, 2.0f},
    {"largest_exactly", 0x1.fffffep126, 0x1.fffffep126f},
    {"smallest_exactly", 0x1p-128, 0x1p-128f},
    {"below_the_smallest_is_zero", 0x1p-129, 0.0f},
};

class Narrow : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(Narrow, RoundsTo24SignificantBits) {
    EXPECT_EQ(vx::narrow_to_single(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, Narrow, ::testing::ValuesIn(narrow_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramForms, AValueBeyondTheRangeIsRunTimeError6) {
    EXPECT_EQ(error_number_of([] { vx::to_program_single(0x1p127f); }), 6);
    EXPECT_EQ(error_number_of([] { vx::to_program_single(-FLT_MAX); }), 6);
    EXPECT_EQ(error_number_of([] { vx::to_program_single(std::numeric_limits<float>::infinity()); }), 6);
    EXPECT_EQ(error_number_of([] { vx::to_program_single(std::numeric_limits<float>::quiet_NaN()); }), 6);
    // 2^127 itself stands for the largest program double; the next one is beyond.
    EXPECT_EQ(error_number_of([] { vx::to_program_double(0x1.0000000000001p127); }), 6);
    EXPECT_EQ(error_number_of([] { vx::to_program_double(-1E+300); }), 6);
    EXPECT_EQ(error_number_of([] { vx::narrow_to_single(1E+39); }), 6);
    // Rounded to 24 bits it becomes 2^127, one beyond the largest.
    EXPECT_EQ(error_number_of([] { vx::narrow_to_single(0x1.ffffffp126); }), 6);
    EXPECT_EQ(error_number_of([] { vx::narrow_to_single(std::nan("")); }), 6);
    // The edges themselves are fine.
    EXPECT_EQ(error_number_of([] { vx::to_program_double(0x1.fffffffffffffp126); }), 0);
    EXPECT_EQ(error_number_of([] { vx::narrow_to_single(0x1.fffffe8p126); }), 0);
}

TEST(ProgramForms, AMagnitudeBelowTheSmallestBecomesZero) {
    EXPECT_EQ(vx::to_program_single(0x1p-129f), (ProgramSingle{0, 0, 0, 0}));
    EXPECT_EQ(vx::to_program_double(1E-300), (ProgramDouble{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(vx::to_program_double(0x1p-128), (ProgramDouble{0, 0, 0, 0, 0, 0, 0, 0x01}));
}

// ---- The general numeric text form, with its sign position.
struct TextCase {
    const char* name;
    double value;
    NumberKind kind;
    const char* text;
};

constexpr NumberKind I = NumberKind::integer;
constexpr NumberKind S = NumberKind::single;
constexpr NumberKind D = NumberKind::double_precision;

const TextCase text_cases[] = {
    // The examples of the single form.
    {"s_plus_infinity", 1E+38f, S, " 1E+38"},
    {"s_minus_infinity", -1E+38f, S, "-1E+38"},
    {"s_small", 1E-08f, S, " 1E-08"},
    {"s_epsilon", 1.192093E-07f, S, " 1.192093E-07"},
    {"s_eight_integer_digits", 12345678.0f, S, " 1.234568E+07"},
    {"s_one_ten_millionth", 1E-07f, S, " .0000001"},
    {"s_five", 5.0f, S, " 5"},
    {"s_minus_two_and_a_half", -2.5f, S, "-2.5"},
    // Fixed form rules.
    {"s_zero", 0.0f, S, " 0"},
    {"s_negative_zero", -0.0f, S, " 0"},
    {"s_no_zero_before_the_point", 0.05f, S, " .05"},
    {"s_two_and_a_half", 2.5f, S, " 2.5"},
    {"s_seven_digits", 1234567.0f, S, " 1234567"},
    {"s_trailing_zeros_of_an_integer", 1200.0f, S, " 1200"},
    {"s_seven_nines", 9999999.0f, S, " 9999999"},
    {"s_negative_seven_digits", -1234567.0f, S, "-1234567"},
    {"s_ten_million", 10000000.0f, S, " 1E+07"},
    {"s_just_below_one_ten_millionth", 9.999999E-08f, S, " 9.999999E-08"},
    {"s_rounded_to_seven_digits", 0.1f, S, " .1"},
    {"s_largest", 0x1.fffffep126f, S, " 1.701412E+38"},
    {"s_smallest", 0x1p-128f, S, " 2.938736E-39"},
    {"s_negative_exponent_form", -1.5E-10f, S, "-1.5E-10"},
    {"s_rounding_carries", 0x1.fffffep0f, S, " 2"},
    {"s_fraction_digits", 123.4567f, S, " 123.4567"},
    // Doubles: 16 digits.
    {"d_epsilon", 1.192092895507812E-07, D, " 1.192092895507812D-07"},
    {"d_sixteen_digits", 1234567890123456.0, D, " 1234567890123456"},
    {"d_seventeen_digits", 12345678901234567.0, D, " 1.234567890123457D+16"},
    {"d_largest_whole_of_sixteen_digits", 9999999999999998.0, D, " 9999999999999998"},
    {"d_whole_beyond_two_to_the_53", 9007199254740994.0, D, " 9007199254740994"},
    {"d_ten_to_the_sixteen", 1E+16, D, " 1D+16"},
    {"d_negative_whole", -10001.0, D, "-10001"},
    {"d_one_tenth", 0.1, D, " .1"},
    {"d_sixteen_places", 1E-16, D, " .0000000000000001"},
    {"d_seventeen_places", 1E-17, D, " 1D-17"},
    {"d_plus_infinity", 1E+38, D, " 1D+38"},
    {"d_minus_two_and_a_half", -2.5, D, "-2.5"},
    {"d_zero", 0.0, D, " 0"},
    {"d_negative_zero", -0.0, D, " 0"},
    // Integers keep all their digits.
    {"i_zero", 0, I, " 0"},
    {"i_five", 5, I, " 5"},
    {"i_lowest", -32768, I, "-32768"},
    {"i_highest", 32767, I, " 32767"},
    {"i_trailing_zeros", 1200, I, " 1200"},
    {"i_beyond_seven_digits", 123456789, I, " 123456789"},
};

class NumberText : public ::testing::TestWithParam<TextCase> {};

TEST_P(NumberText, WritesTheGeneralForm) {
    const TextCase& c = GetParam();
    EXPECT_EQ(vx::number_text(c.value, c.kind), c.text);
}

INSTANTIATE_TEST_SUITE_P(Examples, NumberText, ::testing::ValuesIn(text_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NumberText, ShorthandsFollowTheValuesType) {
    EXPECT_EQ(vx::number_text(5), " 5");
    EXPECT_EQ(vx::number_text(12345678.0f), " 1.234568E+07");
    EXPECT_EQ(vx::number_text(12345678.0), " 12345678");
    EXPECT_EQ(vx::plain_number_text(-5), "-5");
}

// ---- The three uses.
struct UseCase {
    const char* name;
    double value;
    NumberKind kind;
    const char* item;   // an item of a screen or report line
    const char* text;   // the text of a number
    const char* plain;  // inside a name, a file name or a list file
};

const UseCase use_cases[] = {
    {"count_five", 5, I, " 5 ", " 5", "5"},
    {"minus_five", -5, I, "-5 ", "-5", "-5"},
    {"zero", 0, I, " 0 ", " 0", "0"},
    {"single_half", 0.5f, S, " .5 ", " .5", ".5"},
    {"single_bound", -1E+38f, S, "-1E+38 ", "-1E+38", "-1E+38"},
    {"double_sixteen", 1234567890123456.0, D, " 1234567890123456 ", " 1234567890123456", "1234567890123456"},
};

class ThreeUses : public ::testing::TestWithParam<UseCase> {};

TEST_P(ThreeUses, ItemTextAndPlain) {
    const UseCase& c = GetParam();
    EXPECT_EQ(vx::number_item(c.value, c.kind), c.item);
    EXPECT_EQ(vx::number_text(c.value, c.kind), c.text);
    EXPECT_EQ(vx::plain_number_text(c.value, c.kind), c.plain);
}

INSTANTIATE_TEST_SUITE_P(Uses, ThreeUses, ::testing::ValuesIn(use_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NumberText, AnInfiniteValueIsRunTimeError6) {
    EXPECT_EQ(error_number_of([] { vx::number_text(std::numeric_limits<double>::infinity(), D); }), 6);
    EXPECT_EQ(error_number_of([] { vx::plain_number_text(std::nan(""), S); }), 6);
}

// ---- Padded and cut fixed-width texts.
struct PadCase {
    const char* name;
    const char* text;
    size_t width;
    const char* result;
};

const PadCase pad_cases[] = {
    {"short_is_filled", "P0007", 13, "P0007        "},
    {"exact_stays", "ABCDEFGHIJKLM", 13, "ABCDEFGHIJKLM"},
    {"long_is_cut", "ABCDEFGHIJKLMNOP", 13, "ABCDEFGHIJKLM"},
    {"empty_is_blanks", "", 4, "    "},
    {"width_zero", "ABC", 0, ""},
    {"inner_blanks_kept", " A B", 6, " A B  "},
};

class PadCut : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadCut, AppendsBlanksThenCuts) {
    EXPECT_EQ(vx::pad_cut(GetParam().text, GetParam().width), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Texts, PadCut, ::testing::ValuesIn(pad_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Words, LittleEndianTwosComplement) {
    uint8_t b[2];
    vx::put_word(b, -2);
    EXPECT_EQ(b[0], 0xFE);
    EXPECT_EQ(b[1], 0xFF);
    vx::put_word(b, 0x1234);
    EXPECT_EQ(b[0], 0x34);
    EXPECT_EQ(b[1], 0x12);
    const uint8_t lowest[2] = {0x00, 0x80};
    EXPECT_EQ(vx::get_word(lowest), -32768);
    const uint8_t highest[2] = {0xFF, 0x7F};
    EXPECT_EQ(vx::get_word(highest), 32767);
}

}  // namespace

namespace {

// The general form by its rule, written the plain way: the magnitude rounded
// to the digits of its kind (printf's %.*e), its trailing zeros dropped, then
// fixed when the point falls within the digits the kind shows, else the
// exponent form with E (D for a double) and two exponent digits at least.
std::string general_form_by_rule(double x, vx::NumberKind kind) {
    using vx::NumberKind;
    if (kind == NumberKind::integer) {
        const long long v = std::llround(x);
        return (v < 0 ? "" : " ") + std::to_string(v);
    }
    const std::string sign = x < 0 ? "-" : " ";
    const double m = std::fabs(x);
    if (m == 0) return sign + "0";
    const int digits = kind == NumberKind::single ? 7 : 16;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, m);
    std::string text(buf);
    const size_t e_at = text.find('e');
    std::string d;
    for (char c : text.substr(0, e_at))
        if (c != '.') d += c;
    const int exp10 = std::stoi(text.substr(e_at + 1));
    while (d.size() > 1 && d.back() == '0') d.pop_back();
    const int k = static_cast<int>(d.size());
    const int e = exp10 - (k - 1);
    if (e >= -digits && k + e <= digits) {
        if (k + e <= 0) return sign + "." + std::string(static_cast<size_t>(-(k + e)), '0') + d;
        if (e >= 0) return sign + d + std::string(static_cast<size_t>(e), '0');
        return sign + d.substr(0, static_cast<size_t>(k + e)) + "." + d.substr(static_cast<size_t>(k + e));
    }
    const int shown = exp10;
    std::string out = sign + d.substr(0, 1) + (k > 1 ? "." + d.substr(1) : "");
    out += kind == NumberKind::double_precision ? "D" : "E";
    out += shown < 0 ? "-" : "+";
    if (std::abs(shown) < 10) out += "0";
    return out + std::to_string(std::abs(shown));
}

// Seeded values of every sort the files hold: whole numbers, decimals of a
// few digits, the widened singles of the tables, values next to the edges
// of the fixed form (10^7, 10^16, 10^-7) and to a carry in the rounding
// (9.9999996), over the whole exponent range.
TEST(NumberText, EveryValueGivesTheFormOfTheRule) {
    std::mt19937_64 rng(20261231);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-40, 38);
    std::uniform_int_distribution<int> sort(0, 5);
    const double edges[] = {1e7, 1e16, 1e-7, 1e-16, 9.9999996, 9.99999996e6, 0.1, 1.0};
    int checked = 0;
    for (int n = 0; n < 200000; ++n) {
        double v = 0;
        switch (sort(rng)) {
            case 0: v = std::floor(unit(rng) * std::pow(10.0, exponent(rng) % 18)); break;
            case 1: v = std::round(unit(rng) * 1000) / 100; break;
            case 2: v = static_cast<double>(static_cast<float>(unit(rng) * std::pow(10.0, exponent(rng)))); break;
            case 3: v = std::nextafter(edges[n % std::size(edges)], n % 2 ? 0.0 : 1e300); break;
            case 4: v = edges[n % std::size(edges)] * (1 + (n % 7 - 3) * 1e-9); break;
            default: v = unit(rng) * std::pow(10.0, exponent(rng)); break;
        }
        if (n % 3 == 0) v = -v;
        if (!std::isfinite(v)) continue;  // a single beyond its range: error 6, tested above
        for (const vx::NumberKind kind :
             {vx::NumberKind::integer, vx::NumberKind::single, vx::NumberKind::double_precision}) {
            if (kind == vx::NumberKind::integer && std::fabs(v) > 1e15) continue;
            ASSERT_EQ(vx::number_text(v, kind), general_form_by_rule(v, kind))
                << "value " << std::hexfloat << v << " kind " << static_cast<int>(kind);
            ++checked;
        }
    }
    EXPECT_GT(checked, 500000);
}

}  // namespace
