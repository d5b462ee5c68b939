// List files: the text files that one program writes for another.
//
// Writing: the items of a record on one line, separated by commas without
// blanks; a text item in double quotes, a number in the general form without
// the sign position; a file closed as complete ends with a line holding the
// single byte 1Ah. Reading: items one at a time, each ended by a comma or a
// line end however the items are spread over lines; blanks before an item are
// skipped; a quoted text runs to its closing quote; the file ends at its
// physical end or its first 1Ah byte; reading past the end is run-time error 62.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "common/numforms.h"
#include "platform/files.h"

namespace vx {

// One item of a record: an integer, a single, a double or a text.
using ListItem = std::variant<long, float, double, std::string>;

// The text of one record's line, without its CR LF.
std::string list_record_line(std::initializer_list<ListItem> items);

class ListWriter {
public:
    void create(std::string_view dos_name);
    void append(std::string_view dos_name);
    void write_record(std::initializer_list<ListItem> items);
    // Writes the 1Ah end line and closes the file.
    void close_complete();
    void close();

private:
    TextWriter file_;
};

class ListReader {
public:
    void open(std::string_view dos_name);
    // Reads from text already in memory (for tests and for callers that hold it).
    void open_text(std::string text);
    // True when no item is left: only blanks and line ends stand before the
    // physical end or the first 1Ah byte.
    bool at_end();
    long read_integer();     // a 16-bit integer; beyond its range is error 6
    float read_single();
    double read_double();
    std::string read_text();

private:
    std::string raw_item(bool& quoted);
    std::string data_;
    size_t pos_ = 0;
};

}  // namespace vx
