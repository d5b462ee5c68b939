// The general numeric text form.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/numforms.h"
#include "platform/errors.h"

namespace vx {

namespace {

// The longest text of a magnitude: 16 digits, a point, "D", a sign and
// three exponent digits; the sign of the number goes in front.
constexpr size_t TEXT_ROOM = 32;

// The text of a number is built in one buffer: the files write numbers by
// the thousand (every record of VX.DTA, the lists, the reports), and a text
// put together from pieces would ask for memory several times a number.
struct TextBuffer {
    char at[TEXT_ROOM];
    size_t size = 0;

    void put(char c) { at[size++] = c; }
    void put(const char* p, size_t n) {
        std::memcpy(at + size, p, n);
        size += n;
    }
    void zeros(size_t n) {
        std::memset(at + size, '0', n);
        size += n;
    }
    std::string text() const { return std::string(at, size); }
};

// The magnitude of x (not integer kind, not 0, not a whole number within
// the digits of its kind) as digits d1..dk, without trailing zeros, times
// 10^e: rounded to the significant digits of its kind.
int decimal_digits(double magnitude, NumberKind kind, char* digits, int& e) {
    const int significant = kind == NumberKind::single ? 7 : 16;
    // d.dddddde[+-]XX; to_chars knows no locale, so the point is a point
    // whatever the terminal's settings.
    char buf[48];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, significant - 1);
    const char* end = res.ptr;
    const char* e_at = static_cast<const char*>(std::memchr(buf, 'e', static_cast<size_t>(end - buf)));
    int k = 0;
    for (const char* c = buf; c < e_at; ++c)
        if (*c != '.') digits[k++] = *c;
    const char* exponent = e_at + 1;
    if (exponent < end && *exponent == '+') ++exponent;
    int exp10 = 0;
    std::from_chars(exponent, end, exp10);
    while (k > 1 && digits[k - 1] == '0') --k;
    e = exp10 - (k - 1);
    return k;
}

// Unsigned whole number v as its digits.
void put_whole(TextBuffer& out, unsigned long long v) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.put(buf, static_cast<size_t>(res.ptr - buf));
}

void put_magnitude(TextBuffer& out, double magnitude, NumberKind kind) {
    if (kind == NumberKind::integer) {
        // its digits (a magnitude beyond the integers rounds to the
        // smallest one, whose text has its own sign)
        const long long v = std::llround(magnitude);
        if (v < 0) {
            const std::string t = std::to_string(v);
            out.put(t.data(), t.size());
        } else {
            put_whole(out, static_cast<unsigned long long>(v));
        }
        return;
    }
    // A whole number with no more digits than the kind shows is its digits
    // (the rounding below leaves them as they are): the keys and counts of
    // the files, written and read by the thousand, take this way.
    const double whole_limit = kind == NumberKind::single ? 1e7 : 1e16;
    if (magnitude < whole_limit && magnitude == std::floor(magnitude)) {
        put_whole(out, static_cast<unsigned long long>(magnitude));
        return;
    }
    char d[24];
    int e = 0;
    const int k = decimal_digits(magnitude, kind, d, e);
    const int max_digits = kind == NumberKind::double_precision ? 16 : 7;
    if (e >= -max_digits && k + e <= max_digits) {
        // fixed: .000ddd, ddd000 or dd.dd
        if (k + e <= 0) {
            out.put('.');
            out.zeros(static_cast<size_t>(-(k + e)));
            out.put(d, static_cast<size_t>(k));
        } else if (e >= 0) {
            out.put(d, static_cast<size_t>(k));
            out.zeros(static_cast<size_t>(e));
        } else {
            out.put(d, static_cast<size_t>(k + e));
            out.put('.');
            out.put(d + k + e, static_cast<size_t>(-e));
        }
        return;
    }
    // d.dddE+XX (D for a double)
    out.put(d[0]);
    if (k > 1) {
        out.put('.');
        out.put(d + 1, static_cast<size_t>(k - 1));
    }
    out.put(kind == NumberKind::double_precision ? 'D' : 'E');
    const int shown = e + k - 1;
    out.put(shown < 0 ? '-' : '+');
    const int a = std::abs(shown);
    if (a < 10) out.put('0');
    put_whole(out, static_cast<unsigned long long>(a));
}

}  // namespace

std::string number_text(double x, NumberKind kind) {
    // No program number is infinite or undefined: such a value can only come
    // from an overflow.
    if (!std::isfinite(x)) raise_error(ERR_OVERFLOW, "number beyond range");
    const bool negative = kind == NumberKind::integer ? std::llround(x) < 0 : (x < 0);
    TextBuffer out;
    out.put(negative ? '-' : ' ');
    put_magnitude(out, std::fabs(x), kind);
    return out.text();
}

std::string plain_number_text(double x, NumberKind kind) {
    const std::string t = number_text(x, kind);
    return t[0] == ' ' ? t.substr(1) : t;
}

std::string number_item(double x, NumberKind kind) { return number_text(x, kind) + " "; }

}  // namespace vx
