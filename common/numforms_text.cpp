// The general numeric text form.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/numforms.h"
#include "platform/errors.h"

namespace vx {

namespace {

// The magnitude of x as a digit string d1..dk (no trailing zeros) times 10^e.
struct Digits {
    std::string d;
    int e;
};

Digits decimal_digits(double magnitude, NumberKind kind) {
    if (kind == NumberKind::integer) {
        const long long v = std::llround(magnitude);
        std::string d = std::to_string(v);
        int e = 0;
        while (d.size() > 1 && d.back() == '0') {
            d.pop_back();
            ++e;
        }
        return {d, e};
    }
    if (magnitude == 0) return {"0", 0};
    const int significant = kind == NumberKind::single ? 7 : 16;
    // Rounded to `significant` digits, as d.dddddde[+-]XX; to_chars knows no
    // locale, so the point is a point whatever the terminal's settings.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, significant - 1);
    const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    const size_t e_at = text.find('e');
    std::string d;
    for (char c : text.substr(0, e_at)) {
        if (c != '.') d += c;
    }
    int exp10 = 0;
    std::string_view exponent = text.substr(e_at + 1);
    if (!exponent.empty() && exponent[0] == '+') exponent.remove_prefix(1);
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), exp10);
    while (d.size() > 1 && d.back() == '0') d.pop_back();
    const int k = static_cast<int>(d.size());
    return {d, exp10 - (k - 1)};
}

std::string magnitude_text(double magnitude, NumberKind kind) {
    // A whole number with no more digits than the kind shows is its digits
    // (the rounding below leaves them as they are): the keys and counts of
    // the files, written and read by the thousand, take this way.
    const double whole_limit = kind == NumberKind::single ? 1e7 : 1e16;
    if (kind != NumberKind::integer && magnitude < whole_limit && magnitude == std::floor(magnitude)) {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned long long>(magnitude));
        return std::string(buf, res.ptr);
    }
    const Digits dg = decimal_digits(magnitude, kind);
    const int k = static_cast<int>(dg.d.size());
    const int e = dg.e;
    const int max_digits = kind == NumberKind::double_precision ? 16 : 7;
    const bool fixed = kind == NumberKind::integer || (e >= -max_digits && k + e <= max_digits);
    std::string out;
    if (fixed) {
        if (k + e <= 0) {
            out = "." + std::string(static_cast<size_t>(-(k + e)), '0') + dg.d;
        } else if (k <= k + e) {
            out = dg.d + std::string(static_cast<size_t>(e), '0');
        } else {
            out = dg.d.substr(0, static_cast<size_t>(k + e)) + "." + dg.d.substr(static_cast<size_t>(k + e));
        }
        return out;
    }
    out = dg.d.substr(0, 1);
    if (k > 1) out += "." + dg.d.substr(1);
    out += kind == NumberKind::double_precision ? "D" : "E";
    const int shown = e + k - 1;
    out += shown < 0 ? "-" : "+";
    const int a = std::abs(shown);
    if (a < 10) out += "0";
    out += std::to_string(a);
    return out;
}

}  // namespace

std::string number_text(double x, NumberKind kind) {
    // No program number is infinite or undefined: such a value can only come
    // from an overflow.
    if (!std::isfinite(x)) raise_error(ERR_OVERFLOW, "number beyond range");
    const bool negative = kind == NumberKind::integer ? std::llround(x) < 0 : (x < 0);
    return (negative ? "-" : " ") + magnitude_text(std::fabs(x), kind);
}

std::string plain_number_text(double x, NumberKind kind) {
    const std::string t = number_text(x, kind);
    return t[0] == ' ' ? t.substr(1) : t;
}

std::string number_item(double x, NumberKind kind) { return number_text(x, kind) + " "; }

}  // namespace vx
