#include "common/listfile.h"

#include <cctype>
#include <charconv>
#include <system_error>
#include <cmath>
#include <cstdlib>

#include "platform/errors.h"

namespace vx {

namespace {

constexpr char END_BYTE = 0x1A;

std::string item_text(const ListItem& item) {
    struct Visit {
        std::string operator()(long v) const { return plain_number_text(v); }
        std::string operator()(float v) const { return plain_number_text(v); }
        std::string operator()(double v) const { return plain_number_text(v); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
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
void ListWriter::append(std::string_view dos_name) { file_.append(dos_name); }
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
    std::string item;
    quoted = data_[pos_] == '"';
    if (quoted) {
        ++pos_;
        while (pos_ < data_.size() && data_[pos_] != '"' && data_[pos_] != END_BYTE) item += data_[pos_++];
        if (pos_ < data_.size() && data_[pos_] == '"') ++pos_;
        // Whatever stands between the closing quote and the delimiter is dropped.
        while (pos_ < data_.size() && data_[pos_] != ',' && !is_line_end(data_[pos_]) && data_[pos_] != END_BYTE)
            ++pos_;
    } else {
        while (pos_ < data_.size() && data_[pos_] != ',' && !is_line_end(data_[pos_]) && data_[pos_] != END_BYTE)
            item += data_[pos_++];
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.pop_back();
    }
    // The delimiter: a comma, or a line end (CR LF, LF or CR).
    if (pos_ < data_.size() && data_[pos_] == ',') {
        ++pos_;
    } else if (pos_ < data_.size() && data_[pos_] == '\r') {
        ++pos_;
        if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
    } else if (pos_ < data_.size() && data_[pos_] == '\n') {
        ++pos_;
    }
    return item;
}

// The decimal number at the start of an item: [sign] digits [. digits]
// [E or D [sign] digits], as the fixed and the exponent form write it. What
// follows it is ignored; an item without one reads as 0.
static std::string decimal_prefix(std::string_view item) {
    size_t i = 0;
    while (i < item.size() && item[i] == ' ') ++i;
    std::string out;
    auto digits = [&]() {
        size_t n = 0;
        while (i < item.size() && std::isdigit(static_cast<unsigned char>(item[i]))) {
            out += item[i++];
            ++n;
        }
        return n;
    };
    if (i < item.size() && (item[i] == '-' || item[i] == '+')) out += item[i++];
    size_t mantissa = digits();
    if (i < item.size() && item[i] == '.') {
        out += item[i++];
        mantissa += digits();
    }
    if (mantissa == 0) return "0";
    if (i < item.size() && (item[i] == 'E' || item[i] == 'e' || item[i] == 'D' || item[i] == 'd')) {
        std::string exponent = "E";
        size_t j = i + 1;
        if (j < item.size() && (item[j] == '-' || item[j] == '+')) exponent += item[j++];
        const size_t start = j;
        while (j < item.size() && std::isdigit(static_cast<unsigned char>(item[j]))) exponent += item[j++];
        if (j > start) out += exponent;
    }
    return out;
}

double ListReader::read_double() {
    bool quoted = false;
    const std::string item = raw_item(quoted);
    std::string number = decimal_prefix(item);
    if (number[0] == '+') number.erase(0, 1);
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

float ListReader::read_single() { return narrow_to_single(read_double()); }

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
