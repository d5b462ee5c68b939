#include "common/listfile.h"

#include <charconv>
#include <system_error>
#include <cmath>
#include <cstdlib>

#include "platform/errors.h"

namespace vx {

namespace {

constexpr char END_BYTE = 0x1A;

// The largest program single, (2 - 2^-23) x 2^126, and the smallest, 2^-128;
// the largest is written as 1.701412E+38, a text just above it that still
// stands for it.
constexpr float LARGEST_SINGLE = 0x1.fffffep126f;
constexpr float SMALLEST_SINGLE = 0x1p-128f;
constexpr double LARGEST_SINGLE_TEXT = 1.701412E+38;

std::string item_text(const ListItem& item) {
    struct Visit {
        std::string operator()(long v) const { return plain_number_text(v); }
        std::string operator()(float v) const { return plain_number_text(v); }
        std::string operator()(double v) const { return plain_number_text(v); }
        std::string operator()(const std::string& s) const {
            // A quote would end the item early: the list form cannot carry it,
            // and a record that reads back shifted is never written.
            if (s.find('"') != std::string::npos)
                raise_error(ERR_ILLEGAL_FUNCTION, "a text item holds a double quote: " + s);
            return "\"" + s + "\"";
        }
    };
    return std::visit(Visit{}, item);
}

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

}  // namespace

std::string list_record_line(std::initializer_list<ListItem> items) {
    std::string line;
    bool first = true;
    for (const ListItem& item : items) {
        if (!first) line += ',';
        line += item_text(item);
        first = false;
    }
    return line;
}

void ListWriter::create(std::string_view dos_name) { file_.create(dos_name); }
void ListWriter::append(std::string_view dos_name) {
    file_.append(dos_name);
    // A reader stops at the first 1Ah byte, so records behind an old end line
    // could never be read: the new records take the end line's place. The
    // line before it keeps its line end.
    uint8_t buf[65536];
    uint8_t before = '\n';
    for (uint64_t at = 0;;) {
        const size_t n = file_.read_at(at, buf);
        if (n == 0) return;
        for (size_t i = 0; i < n; ++i) {
            if (buf[i] == static_cast<uint8_t>(END_BYTE)) {
                file_.cut_at(at + i);
                if (before != '\n') file_.write("\r\n");
                return;
            }
            before = buf[i];
        }
        at += n;
    }
}
void ListWriter::write_record(std::initializer_list<ListItem> items) { file_.write_line(list_record_line(items)); }

void ListWriter::close_complete() {
    file_.write_line(std::string(1, END_BYTE));
    file_.close();
}

void ListWriter::close() { file_.close(); }

void ListReader::open(std::string_view dos_name) {
    data_ = read_whole_file(dos_name);
    pos_ = 0;
}

void ListReader::open_text(std::string text) {
    data_ = std::move(text);
    pos_ = 0;
}

bool ListReader::at_end() {
    // Blanks and line ends left before the end hold no item.
    while (pos_ < data_.size() && (data_[pos_] == ' ' || data_[pos_] == '\t' || is_line_end(data_[pos_]))) ++pos_;
    return pos_ >= data_.size() || data_[pos_] == END_BYTE;
}

std::string ListReader::raw_item(bool& quoted) {
    // Blanks and line ends before an item are skipped (at_end does that).
    if (at_end()) raise_error(ERR_INPUT_PAST_END, "list file read past its end");
    const size_t size = data_.size();
    auto ends_item = [&](char c) { return c == ',' || is_line_end(c) || c == END_BYTE; };
    std::string item;
    quoted = data_[pos_] == '"';
    if (quoted) {
        const size_t start = ++pos_;
        while (pos_ < size && data_[pos_] != '"' && data_[pos_] != END_BYTE) ++pos_;
        item.assign(data_, start, pos_ - start);
        if (pos_ < size && data_[pos_] == '"') ++pos_;
        // Whatever stands between the closing quote and the delimiter is dropped.
        while (pos_ < size && !ends_item(data_[pos_])) ++pos_;
    } else {
        const size_t start = pos_;
        while (pos_ < size && !ends_item(data_[pos_])) ++pos_;
        size_t end = pos_;
        while (end > start && (data_[end - 1] == ' ' || data_[end - 1] == '\t')) --end;
        item.assign(data_, start, end - start);
    }
    // The delimiter: a comma, or a line end (CR LF, LF or CR).
    if (pos_ < size && data_[pos_] == ',') {
        ++pos_;
    } else if (pos_ < size && data_[pos_] == '\r') {
        ++pos_;
        if (pos_ < size && data_[pos_] == '\n') ++pos_;
    } else if (pos_ < size && data_[pos_] == '\n') {
        ++pos_;
    }
    return item;
}

// The number an item starts with, as from_chars reads it: [-] digits
// [. digits] [E [sign] digits], from the fixed and the exponent form that
// the writers use ([sign] digits [. digits] [E or D [sign] digits]; a plus
// sign is dropped). What follows it is ignored; an item without one reads
// as 0.
static std::string number_of(std::string_view item) {
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    const size_t n = item.size();
    size_t i = 0;
    while (i < n && item[i] == ' ') ++i;
    size_t start = i;
    if (i < n && (item[i] == '-' || item[i] == '+')) {
        if (item[i] == '+') start = i + 1;
        ++i;
    }
    size_t mantissa = 0;
    for (; i < n && is_digit(item[i]); ++i) ++mantissa;
    if (i < n && item[i] == '.') {
        ++i;
        for (; i < n && is_digit(item[i]); ++i) ++mantissa;
    }
    if (mantissa == 0) return "0";
    std::string out(item.substr(start, i - start));
    if (i < n && (item[i] == 'E' || item[i] == 'e' || item[i] == 'D' || item[i] == 'd')) {
        size_t j = i + 1;
        const size_t sign_at = j;
        if (j < n && (item[j] == '-' || item[j] == '+')) ++j;
        const size_t digits_at = j;
        while (j < n && is_digit(item[j])) ++j;
        if (j > digits_at) {
            out += 'E';
            out.append(item.substr(sign_at, j - sign_at));
        }
    }
    return out;
}

// The value of a decimal number text; too large for a double is an overflow,
// too small is zero. `item` is the whole item, for the message.
static double double_of(const std::string& number, const std::string& item) {
    // from_chars knows no locale: the point is a point whatever the settings.
    double v = 0.0;
    const auto res = std::from_chars(number.data(), number.data() + number.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large for a double is an overflow; too small is zero.
        const size_t e_at = number.find('E');
        const bool large = e_at == std::string::npos || number[e_at + 1] != '-';
        if (large) raise_error(ERR_OVERFLOW, "number item beyond range: " + item);
        return 0.0;
    }
    return v;
}

double ListReader::read_double() {
    bool quoted = false;
    const std::string item = raw_item(quoted);
    const std::string number = number_of(item);
    return double_of(number, item);
}

float ListReader::read_single() {
    bool quoted = false;
    const std::string item = raw_item(quoted);
    const std::string number = number_of(item);
    const double value = double_of(number, item);
    // The text is rounded once, straight to the 24 bits of a single (through
    // a double it would be rounded twice).
    float v = 0.0f;
    const auto res = std::from_chars(number.data(), number.data() + number.size(), v);
    if (res.ec == std::errc::result_out_of_range) v = 0.0f;  // beyond the largest is caught below
    if (std::fabs(value) > LARGEST_SINGLE_TEXT) raise_error(ERR_OVERFLOW, "single item beyond range: " + item);
    // The largest single is written as its seven digits, which lie above it.
    if (std::fabs(value) > LARGEST_SINGLE || std::fabs(v) > LARGEST_SINGLE)
        return value < 0 ? -LARGEST_SINGLE : LARGEST_SINGLE;
    if (std::fabs(v) < SMALLEST_SINGLE) return 0.0f;  // no single holds less
    return v;
}

long ListReader::read_integer() {
    const double v = std::nearbyint(read_double());
    if (v < -32768.0 || v > 32767.0) raise_error(ERR_OVERFLOW, "integer item beyond 16 bits");
    return static_cast<long>(v);
}

std::string ListReader::read_text() {
    bool quoted = false;
    return raw_item(quoted);
}

}  // namespace vx
