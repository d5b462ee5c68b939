#include "common/listfile.h"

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
    return pos_ >= data_.size() || data_[pos_] == END_BYTE;
}

std::string ListReader::raw_item(bool& quoted) {
    // Blanks and line ends before an item are skipped.
    while (pos_ < data_.size() && (data_[pos_] == ' ' || data_[pos_] == '\t' || is_line_end(data_[pos_]))) ++pos_;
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

double ListReader::read_double() {
    bool quoted = false;
    std::string item = raw_item(quoted);
    for (char& c : item) {
        if (c == 'D' || c == 'd') c = 'E';
    }
    const char* start = item.c_str();
    while (*start == ' ') ++start;
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    if (end == start || !std::isfinite(v)) return 0.0;  // a non-numeric item reads as 0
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
