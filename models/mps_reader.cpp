#include "models/mps_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/errors.h"

namespace vx {

namespace {


// The fixed-form fields: first column (1-based) and width.
struct FixedField {
    size_t first;
    size_t width;
};
constexpr FixedField FIXED_FIELDS[6] = {{2, 2}, {5, 8}, {15, 8}, {25, 12}, {40, 8}, {50, 12}};
// Where a '$' starts a comment (0-based): the first columns of fields 3 and 5.
constexpr size_t COMMENT_COLUMNS[2] = {14, 39};
// A number in field 4 may run on up to field 5 (0-based, exclusive).
constexpr size_t FIELD4_RUN_END = 39;

// A data line's items in the places of the fixed-form fields, whichever form
// it came in: the type (ROWS, BOUNDS), the name (column, or set), then a row
// (a column in BOUNDS) and its value, and a second row and value.
enum FieldPlace : size_t { F_TYPE, F_NAME, F_ROW1, F_VALUE1, F_ROW2, F_VALUE2 };
using Fields = std::array<std::string, 6>;

// The form of the file's data lines, decided by the first line that reads in
// one form only.
enum class Form { undecided, fixed, free };

enum class Section { none, name, objsense, rows, columns, rhs, ranges, bounds, done };

// A refusal on its way out of the reader.
struct Refusal {
    int line;
    std::string reason;
    bool beyond_limit = false;  // more names than the system holds
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string upper_case(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::vector<std::string> split_blanks(std::string_view line) {
    std::vector<std::string> words;
    words.reserve(6);  // as many as a line of any section holds when it is right
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !is_blank(line[i])) ++i;
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

std::string trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && is_blank(s[a])) ++a;
    while (b > a && is_blank(s[b - 1])) --b;
    return std::string(s.substr(a, b - a));
}

// The six fixed-form fields of a line, blanks trimmed (empty where the line
// holds nothing), the '$' comment left out. A number that fills field 4 or 6
// to its last column runs on to the next blank (field 4 not into field 5).
// False when the line has text outside the fields.
bool fixed_fields(std::string_view line, Fields& fields) {
    fields = {};
    for (const size_t at : COMMENT_COLUMNS) {
        if (line.size() > at && line[at] == '$') {
            line = line.substr(0, at);
            break;
        }
    }
    size_t covered = 0;
    for (size_t k = 0; k < 6; ++k) {
        const size_t start = FIXED_FIELDS[k].first - 1;
        for (size_t i = covered; i < start && i < line.size(); ++i)
            if (!is_blank(line[i])) return false;
        if (start >= line.size()) return true;
        size_t end = std::min(line.size(), start + FIXED_FIELDS[k].width);
        if (k == F_VALUE1 || k == F_VALUE2) {
            const size_t limit = k == F_VALUE1 ? FIELD4_RUN_END : line.size();
            while (end < line.size() && end < limit && !is_blank(line[end]) && !is_blank(line[end - 1])) ++end;
        }
        fields[k] = trim(line.substr(start, end - start));
        covered = end;
    }
    for (size_t i = covered; i < line.size(); ++i)
        if (!is_blank(line[i])) return false;
    return true;
}

bool valued_bound(const std::string& type) {
    return type == "UP" || type == "LO" || type == "FX" || type == "LI" || type == "UI";
}
bool unvalued_bound(const std::string& type) {
    return type == "FR" || type == "MI" || type == "PL" || type == "BV";
}

// The words of a free-form line in the places of the fixed-form fields, by
// their count in the section. False when the count fits no line of it.
bool free_fields(Section section, const std::vector<std::string>& w, Fields& f) {
    f = {};
    const size_t n = w.size();
    switch (section) {
        case Section::rows:
            if (n != 2) return false;
            f[F_TYPE] = w[0];
            f[F_NAME] = w[1];
            return true;
        case Section::columns:
            if (n != 3 && n != 5) return false;
            f[F_NAME] = w[0];
            f[F_ROW1] = w[1];
            f[F_VALUE1] = w[2];
            if (n == 5) {
                f[F_ROW2] = w[3];
                f[F_VALUE2] = w[4];
            }
            return true;
        case Section::rhs:
        case Section::ranges: {
            if (n < 2 || n > 5) return false;
            const size_t first = n % 2 == 1 ? 1 : 0;  // an odd count starts with the set
            if (first == 1) f[F_NAME] = w[0];
            f[F_ROW1] = w[first];
            f[F_VALUE1] = w[first + 1];
            if (n - first == 4) {
                f[F_ROW2] = w[first + 2];
                f[F_VALUE2] = w[first + 3];
            }
            return true;
        }
        case Section::bounds: {
            if (n < 2 || n > 4) return false;
            f[F_TYPE] = w[0];
            // type [set] column [value]; a value after BV, FR, MI or PL is ignored.
            const bool unvalued = unvalued_bound(upper_case(w[0]));
            const bool with_set = unvalued ? n >= 3 : n == 4;
            if (!unvalued && n == 2) return false;
            if (with_set) f[F_NAME] = w[1];
            f[F_ROW1] = w[with_set ? 2 : 1];
            if (!unvalued) f[F_VALUE1] = w[with_set ? 3 : 2];
            return true;
        }
        default: return false;
    }
}

// A decimal number: sign, digits with at most one point, an optional
// exponent (E or D, as Fortran writes it). Nothing else is a number.
bool parse_number(const std::string& text, double& value) {
    std::string s = text;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i]))) ++digits;
        else if (s[i] == '.' && !point) point = true;
        else break;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        s[i] = 'E';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp_digits = 0;
        for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) ++exp_digits;
        if (exp_digits == 0) return false;
    }
    if (i != s.size()) return false;
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(value);
}

class Reader {
public:
    Reader(MpsModel& model, int name_limit, const std::string& file) : m_(model), name_limit_(name_limit), file_(file) {}

    // One line of the model, without its LF; a line after ENDATA is never given.
    void line(std::string_view text);
    // The model's end: `any_bytes` when it held a byte at all.
    void finish(bool any_bytes);
    bool done() const { return seen_end_; }
    int line_number() const { return line_; }
    // Refuses at the line being read (the one that has not ended yet).
    [[noreturn]] void refuse_at_next(std::string reason) {
        ++line_;
        refuse(std::move(reason));
    }
    // Refuses the line being read, longer than a line can be, which starts
    // with `start`: for a byte that is no text in it, if it has one.
    [[noreturn]] void refuse_long_line(std::string_view start) {
        ++line_;
        check_text(start);
        refuse("a line longer than " + std::to_string(MPS_MAX_LINE_BYTES) + " bytes");
    }

private:
    [[noreturn]] void refuse(std::string reason, bool beyond_limit = false) {
        throw Refusal{line_, std::move(reason), beyond_limit};
    }
    void warn(const std::string& reason) {
        m_.warnings.push_back(file_ + ":" + std::to_string(line_) + ": warning: " + reason);
    }
    void check_text(std::string_view line) {
        for (unsigned char c : line) {
            if ((c < 0x20 && c != '\t') || c == 0x7F) refuse("not a text line (byte " + std::to_string(c) + ")");
        }
    }
    void section_line(const std::vector<std::string>& words, std::string_view line);
    void data_line(std::string_view line, const std::vector<std::string>& words);
    void rows_line(const Fields& f);
    void columns_line(std::string_view line, const std::vector<std::string>& words);
    void vector_line(const Fields& f);
    void bounds_line(const Fields& f);
    void objsense_word(const std::string& word);
    void check_name(const std::string& name, const char* what);
    void count_name();
    double number(const std::string& text, const std::string& what);
    int find_row(const std::string& name);
    void add_entry(const std::string& row, const std::string& value);
    void set_vector(const std::string& set, const std::string& row, const std::string& value);
    Fields line_fields(std::string_view line, const std::vector<std::string>& words, const char* what);
    void take_names_before(Fields& f) const;
    bool reads_whole(const Fields& f) const;
    bool is_marker(std::string_view line, const std::vector<std::string>& words, std::string& marker) const;

    MpsModel& m_;
    int name_limit_;
    const std::string& file_;
    int line_ = 0;
    int names_ = 0;
    Section section_ = Section::none;
    Form form_ = Form::undecided;
    int form_line_ = 0;  // the line that decided the form
    bool seen_rows_ = false, seen_columns_ = false, seen_end_ = false;
    bool integer_ = false;
    std::unordered_map<std::string, int> row_index_;
    std::unordered_map<std::string, int> column_index_;
    std::vector<uint8_t> rhs_given_, range_given_;
    std::vector<int> entry_column_;  // for each row, the last column that gave it an entry (-1: none)
    std::string rhs_set_, range_set_, bound_set_;
    bool rhs_set_named_ = false, range_set_named_ = false, bound_set_named_ = false;
    std::vector<uint8_t> lower_set_;  // a bound set the lower bound explicitly
};

void Reader::check_name(const std::string& name, const char* what) {
    if (name.empty()) refuse(std::string("empty ") + what + " name");
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F)
            refuse(std::string(what) + " name holds a control byte (" + std::to_string(static_cast<int>(c)) + ")");
    }
}

void Reader::count_name() {
    if (++names_ > name_limit_)
        refuse("the model is too large for the system: more than " + std::to_string(name_limit_) +
                   " rows and columns; the system holds " +
                   std::to_string(name_limit_) + " names",
               true);
}

double Reader::number(const std::string& text, const std::string& what) {
    double v = 0;
    if (!parse_number(text, v)) refuse(what + " \"" + text + "\" is not a number");
    return v;
}

int Reader::find_row(const std::string& name) {
    const auto it = row_index_.find(name);
    if (it == row_index_.end()) refuse("unknown row " + name + " in " +
                                       (section_ == Section::columns ? std::string("COLUMNS")
                                        : section_ == Section::rhs   ? std::string("RHS")
                                                                     : std::string("RANGES")));
    return it->second;
}

// A blank name field stands for the name of the line before: the column in
// COLUMNS, the set in RHS, RANGES and BOUNDS (none before: the unnamed set).
void Reader::take_names_before(Fields& f) const {
    if (!f[F_NAME].empty()) return;
    switch (section_) {
        case Section::columns:
            if (!m_.columns.empty()) f[F_NAME] = m_.columns.back().name;
            break;
        case Section::rhs: f[F_NAME] = rhs_set_; break;
        case Section::ranges: f[F_NAME] = range_set_; break;
        case Section::bounds: f[F_NAME] = bound_set_; break;
        default: break;
    }
}

// Whether the fields make a whole line of the section, with every row or
// column it names known.
bool Reader::reads_whole(const Fields& f) const {
    const auto known_row = [&](const std::string& name) { return row_index_.count(name) != 0; };
    const bool pair_ok = f[F_ROW2].empty() == f[F_VALUE2].empty() && (f[F_ROW2].empty() || known_row(f[F_ROW2]));
    switch (section_) {
        case Section::rows:
            return !f[F_TYPE].empty() && !f[F_NAME].empty() && f[F_ROW1].empty() && f[F_VALUE1].empty() &&
                   f[F_ROW2].empty() && f[F_VALUE2].empty();
        case Section::columns:
        case Section::rhs:
        case Section::ranges:
            return f[F_TYPE].empty() && (section_ != Section::columns || !f[F_NAME].empty()) &&
                   known_row(f[F_ROW1]) && !f[F_VALUE1].empty() && pair_ok;
        case Section::bounds: {
            const std::string type = upper_case(f[F_TYPE]);
            return (valued_bound(type) || unvalued_bound(type)) && column_index_.count(f[F_ROW1]) != 0 &&
                   (unvalued_bound(type) || !f[F_VALUE1].empty()) && f[F_ROW2].empty() && f[F_VALUE2].empty();
        }
        default: return false;
    }
}

// The line's fields in the file's form. Undecided, a line that reads whole in
// one form only decides the form for the rest of the file; one that reads in
// both is read as free form. A line that reads whole in neither is given as
// the form that at least cuts it (free first), for its fault to be named.
Fields Reader::line_fields(std::string_view line, const std::vector<std::string>& words, const char* what) {
    Fields free, fixed;
    const bool free_cuts = form_ != Form::fixed && free_fields(section_, words, free);
    const bool fixed_cuts = form_ != Form::free && fixed_fields(line, fixed);
    if (free_cuts) take_names_before(free);
    if (fixed_cuts) take_names_before(fixed);
    const bool free_reads = free_cuts && reads_whole(free);
    const bool fixed_reads = fixed_cuts && reads_whole(fixed);
    const auto decide = [&](Form form) {
        if (form_ != Form::undecided) return;
        form_ = form;
        form_line_ = line_;
    };
    if (free_reads) {
        if (!fixed_reads) decide(Form::free);
        return free;
    }
    if (fixed_reads) {
        decide(Form::fixed);
        return fixed;
    }
    if (free_cuts) return free;
    if (fixed_cuts) return fixed;
    std::string reason = std::string("cannot read the line as ") + what;
    if (form_ == Form::fixed)
        reason += " in fixed form (fields in columns 2-3, 5-12, 15-22, 25-36, 40-47, 50-61), the form of the file since line " +
                  std::to_string(form_line_);
    else if (form_ == Form::free)
        reason += " in free form (items apart by blanks, names without blanks), the form of the file since line " +
                  std::to_string(form_line_);
    refuse(reason);
}

void Reader::line(std::string_view line) {
    ++line_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    check_text(line);
    if (line.empty() || line[0] == '*') return;
    const std::vector<std::string> words = split_blanks(line);
    if (words.empty()) return;
    if (line[0] != ' ' && line[0] != '\t') section_line(words, line);
    else data_line(line, words);
}

void Reader::finish(bool any_bytes) {
    if (!any_bytes) {
        line_ = 1;
        refuse("the file is empty");
    }
    if (!seen_rows_) refuse("no ROWS section");
    if (!seen_columns_) refuse("no COLUMNS section");
    if (!seen_end_) refuse("no ENDATA: the model ends early");
}

// The model's text as it arrives, cut into lines for the reader: at most
// MPS_MAX_MODEL_BYTES in all and MPS_MAX_LINE_BYTES a line, so that what is
// held in memory is one line, whatever the file. Nothing after ENDATA is cut.
class LineFeeder {
public:
    explicit LineFeeder(Reader& reader, const char* too_large) : reader_(reader), too_large_(too_large) {}

    void feed(std::string_view bytes) {
        if (reader_.done() || bytes.empty()) return;
        total_ += bytes.size();
        while (!bytes.empty() && !reader_.done()) {
            const size_t lf = bytes.find('\n');
            const std::string_view piece = bytes.substr(0, lf);
            if (partial_.size() + piece.size() > MPS_MAX_LINE_BYTES) {
                partial_.append(piece.substr(0, MPS_MAX_LINE_BYTES - partial_.size()));
                reader_.refuse_long_line(partial_);
            }
            if (lf == std::string_view::npos) {
                partial_.append(piece);
                break;
            }
            if (partial_.empty()) {
                reader_.line(piece);
            } else {
                partial_.append(piece);
                reader_.line(partial_);
                partial_.clear();
            }
            bytes.remove_prefix(lf + 1);
        }
        // Counted after the lines it ended: a model whose ENDATA lies within
        // the cap is read, whatever follows.
        if (!reader_.done() && total_ > MPS_MAX_MODEL_BYTES) reader_.refuse_at_next(too_large_);
    }

    void finish() {
        if (!reader_.done() && !partial_.empty()) {
            reader_.line(partial_);
            partial_.clear();
        }
        reader_.finish(total_ > 0);
    }

private:
    Reader& reader_;
    const char* too_large_;
    std::string partial_;  // the start of a line whose LF has not come yet
    uint64_t total_ = 0;   // bytes of text fed
};

// Reads a model's bytes from `source` into the reader, inflating them first
// when they start with the gzip magic; refusals leave as Refusal.
void read_source(const MpsSource& source, Reader& reader) {
    std::vector<char> in(size_t{64} << 10);
    const auto fill = [&]() -> size_t {
        const long n = source(in.data(), in.size());
        if (n < 0) reader.refuse_at_next("the file cannot be read");
        return static_cast<size_t>(n);
    };
    size_t have = fill();
    // The magic may come in two calls.
    while (have == 1) {
        const long more = source(in.data() + 1, in.size() - 1);
        if (more < 0) reader.refuse_at_next("the file cannot be read");
        if (more == 0) break;
        have += static_cast<size_t>(more);
    }
    const bool gzip = have >= 2 && static_cast<unsigned char>(in[0]) == 0x1F && static_cast<unsigned char>(in[1]) == 0x8B;
    if (!gzip) {
        LineFeeder feeder(reader, "the model is larger than 256 MB");
        while (have > 0 && !reader.done()) {
            feeder.feed(std::string_view(in.data(), have));
            if (!reader.done()) have = fill();
        }
        feeder.finish();
        return;
    }
    LineFeeder feeder(reader, "the compressed model inflates to more than 256 MB");
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) throw Refusal{1, "cannot start zlib"};
    struct End {
        z_stream& z;
        ~End() { inflateEnd(&z); }
    } end{zs};
    std::vector<char> out(size_t{64} << 10);
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (zs.avail_in == 0) {
            if (have == 0) have = fill();
            if (have == 0) break;  // the stream ends before its end
            zs.next_in = reinterpret_cast<Bytef*>(in.data());
            zs.avail_in = static_cast<uInt>(have);
            have = 0;
        }
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        // After ENDATA the rest is only inflated, to find the stream whole;
        // it is not kept (the feeder takes nothing more).
        feeder.feed(std::string_view(out.data(), out.size() - zs.avail_out));
    }
    if (rc != Z_STREAM_END)
        reader.refuse_at_next(std::string("damaged gzip data (") + (zs.msg != nullptr ? zs.msg : "truncated") + ")");
    feeder.finish();
}

void Reader::section_line(const std::vector<std::string>& words, std::string_view line) {
    const std::string key = upper_case(words[0]);
    if (key == "NAME") {
        section_ = Section::name;
        const std::string rest = trim(line.substr(4));
        m_.name = rest;
        return;
    }
    if (key == "OBJSENSE" || key == "OBJSENS") {
        section_ = Section::objsense;
        if (words.size() > 2) refuse("OBJSENSE takes one word");
        if (words.size() == 2) objsense_word(words[1]);
        return;
    }
    if (words.size() > 1 && key != "RHS" && key != "RANGES" && key != "BOUNDS") {
        // Not a section: a data line that starts in the first column (free form).
        if (section_ == Section::rows || section_ == Section::columns || section_ == Section::bounds) {
            data_line(line, words);
            return;
        }
    }
    if (key == "ROWS") {
        if (seen_rows_) refuse("a second ROWS section");
        seen_rows_ = true;
        section_ = Section::rows;
    } else if (key == "COLUMNS") {
        if (!seen_rows_) refuse("COLUMNS before ROWS");
        if (seen_columns_) refuse("a second COLUMNS section");
        seen_columns_ = true;
        section_ = Section::columns;
        rhs_given_.assign(m_.rows.size(), 0);
        range_given_.assign(m_.rows.size(), 0);
    } else if (key == "RHS" || key == "RANGES" || key == "BOUNDS") {
        if (words.size() > 1) {
            if (section_ == Section::rows || section_ == Section::columns || section_ == Section::rhs ||
                section_ == Section::ranges || section_ == Section::bounds) {
                data_line(line, words);
                return;
            }
        }
        if (!seen_columns_) refuse(key + " before COLUMNS");
        section_ = key == "RHS" ? Section::rhs : key == "RANGES" ? Section::ranges : Section::bounds;
    } else if (key == "ENDATA") {
        seen_end_ = true;
        section_ = Section::done;
    } else if (section_ == Section::rows || section_ == Section::columns || section_ == Section::rhs ||
               section_ == Section::ranges || section_ == Section::bounds || section_ == Section::objsense) {
        data_line(line, words);
    } else {
        refuse("unknown section " + words[0]);
    }
}

void Reader::objsense_word(const std::string& word) {
    const std::string w = upper_case(word);
    if (w == "MAX" || w == "MAXIMIZE" || w == "MAXIMISE") m_.sense = MpsSense::maximize;
    else if (w == "MIN" || w == "MINIMIZE" || w == "MINIMISE") m_.sense = MpsSense::minimize;
    else refuse("OBJSENSE " + word + " is neither MAX nor MIN");
}

void Reader::data_line(std::string_view line, const std::vector<std::string>& words) {
    switch (section_) {
        case Section::objsense:
            if (words.size() != 1) refuse("OBJSENSE takes one word");
            objsense_word(words[0]);
            section_ = Section::none;
            return;
        case Section::rows: rows_line(line_fields(line, words, "a ROWS line (type and name)")); return;
        case Section::columns: columns_line(line, words); return;
        case Section::rhs:
        case Section::ranges:
            vector_line(line_fields(line, words, "a RHS or RANGES line ([set,] row, value [, row, value])"));
            return;
        case Section::bounds: bounds_line(line_fields(line, words, "a BOUNDS line (type, [set,] column [, value])")); return;
        case Section::name: refuse("data after NAME, before ROWS");
        default: refuse("data outside any section");
    }
}

void Reader::rows_line(const Fields& f) {
    const std::string& type = f[F_TYPE];
    const std::string& name = f[F_NAME];
    if (!f[F_ROW1].empty() || !f[F_VALUE1].empty() || !f[F_ROW2].empty() || !f[F_VALUE2].empty())
        refuse("a ROWS line holds more than a type and a name");
    const std::string t = upper_case(type);
    MpsRowKind kind;
    if (t == "N") kind = MpsRowKind::free;
    else if (t == "L") kind = MpsRowKind::less;
    else if (t == "G") kind = MpsRowKind::greater;
    else if (t == "E") kind = MpsRowKind::equal;
    else refuse("unknown row type " + type);
    check_name(name, "row");
    if (row_index_.count(name) != 0) refuse("row " + name + " is declared twice");
    const bool objective = kind == MpsRowKind::free && m_.objective < 0;
    if (kind != MpsRowKind::free || objective) count_name();
    row_index_.emplace(name, static_cast<int>(m_.rows.size()));
    if (objective) m_.objective = static_cast<int>(m_.rows.size());
    MpsRow row;
    row.name = name;
    row.kind = kind;
    m_.rows.push_back(std::move(row));
}

void Reader::add_entry(const std::string& row_name, const std::string& value_text) {
    const int row = find_row(row_name);
    const double v = number(value_text, "coefficient");
    MpsColumn& col = m_.columns.back();
    const int column = static_cast<int>(m_.columns.size()) - 1;
    if (entry_column_.size() < m_.rows.size()) entry_column_.resize(m_.rows.size(), -1);
    int& last = entry_column_[static_cast<size_t>(row)];
    if (last == column) refuse("column " + col.name + " has two entries in row " + row_name);
    last = column;
    if (row == m_.objective) col.cost = v;
    else col.entries.push_back({row, v});
}

// A marker line, in either form: name 'MARKER' 'INTORG' or 'INTEND' (the
// fixed form has the second word in field 3, the third in field 5 or 4).
bool Reader::is_marker(std::string_view line, const std::vector<std::string>& words, std::string& marker) const {
    if (line.find('\'') == std::string_view::npos) return false;  // no field of it can be 'MARKER'
    if (words.size() == 3 && upper_case(words[1]) == "'MARKER'") {
        marker = words[2];
        return true;
    }
    Fields f;
    if (form_ == Form::free || !fixed_fields(line, f) || upper_case(f[F_ROW1]) != "'MARKER'") return false;
    marker = !f[F_ROW2].empty() ? f[F_ROW2] : f[F_VALUE1];
    return true;
}

void Reader::columns_line(std::string_view line, const std::vector<std::string>& words) {
    std::string marker;
    if (is_marker(line, words, marker)) {
        const std::string m = upper_case(marker);
        if (m == "'INTORG'") integer_ = true;
        else if (m == "'INTEND'") integer_ = false;
        else refuse("unknown marker " + marker);
        return;
    }
    const Fields f = line_fields(line, words, "a COLUMNS line (column, row, value [, row, value])");
    const std::string& col = f[F_NAME];
    if (!f[F_TYPE].empty() || f[F_ROW1].empty() || f[F_VALUE1].empty() || f[F_ROW2].empty() != f[F_VALUE2].empty())
        refuse("a COLUMNS line needs a column, a row and a value");
    check_name(col, "column");
    if (m_.columns.empty() || m_.columns.back().name != col) {
        if (column_index_.count(col) != 0) refuse("column " + col + " appears again after other columns");
        count_name();
        column_index_.emplace(col, static_cast<int>(m_.columns.size()));
        MpsColumn c;
        c.name = col;
        c.integer = integer_;
        // An integer column starts with the bounds [0, 1]; BOUNDS changes them one at a time.
        if (integer_) c.upper = 1;
        m_.columns.push_back(std::move(c));
        lower_set_.push_back(0);
    }
    add_entry(f[F_ROW1], f[F_VALUE1]);
    if (!f[F_ROW2].empty()) add_entry(f[F_ROW2], f[F_VALUE2]);
}

void Reader::set_vector(const std::string& set, const std::string& row_name, const std::string& value_text) {
    const bool rhs = section_ == Section::rhs;
    std::string& chosen = rhs ? rhs_set_ : range_set_;
    bool& named = rhs ? rhs_set_named_ : range_set_named_;
    if (!named) {
        chosen = set;
        named = true;
    } else if (chosen != set) {
        refuse(std::string("a second ") + (rhs ? "RHS" : "RANGES") + " set " + (set.empty() ? "(unnamed)" : set) +
               "; only one is read");
    }
    const int row = find_row(row_name);
    const double v = number(value_text, rhs ? "right-hand side" : "range");
    std::vector<uint8_t>& given = rhs ? rhs_given_ : range_given_;
    if (given[static_cast<size_t>(row)] != 0)
        refuse(std::string(rhs ? "right-hand side" : "range") + " of row " + row_name + " given twice");
    given[static_cast<size_t>(row)] = 1;
    MpsRow& r = m_.rows[static_cast<size_t>(row)];
    if (rhs) {
        if (row == m_.objective) m_.objective_constant = -v;
        else r.rhs = v;
    } else {
        // A free row has no limits for a range to widen.
        if (r.kind == MpsRowKind::free) {
            warn("a range on the free row " + row_name + " means nothing: it is ignored");
            return;
        }
        r.ranged = true;
        r.range = v;
    }
}

void Reader::vector_line(const Fields& f) {
    if (!f[F_TYPE].empty() || f[F_ROW1].empty() || f[F_VALUE1].empty() || f[F_ROW2].empty() != f[F_VALUE2].empty())
        refuse("a RHS or RANGES line needs a row and a value");
    set_vector(f[F_NAME], f[F_ROW1], f[F_VALUE1]);
    if (!f[F_ROW2].empty()) set_vector(f[F_NAME], f[F_ROW2], f[F_VALUE2]);
}

void Reader::bounds_line(const Fields& f) {
    const std::string type = upper_case(f[F_TYPE]);
    const bool valued = valued_bound(type);
    if (!valued && !unvalued_bound(type)) refuse("unknown bound type " + f[F_TYPE]);
    const std::string& set = f[F_NAME];
    const std::string& col = f[F_ROW1];
    const std::string& value = f[F_VALUE1];
    if (col.empty() || (valued && value.empty()) || !f[F_ROW2].empty() || !f[F_VALUE2].empty())
        refuse("a BOUNDS line needs a column" + std::string(valued ? " and a value" : ""));
    if (!bound_set_named_) {
        bound_set_ = set;
        bound_set_named_ = true;
    } else if (bound_set_ != set) {
        refuse("a second BOUNDS set " + (set.empty() ? std::string("(unnamed)") : set) + "; only one is read");
    }
    const auto it = column_index_.find(col);
    if (it == column_index_.end()) refuse("unknown column " + col + " in BOUNDS");
    MpsColumn& c = m_.columns[static_cast<size_t>(it->second)];
    uint8_t& lower_set = lower_set_[static_cast<size_t>(it->second)];
    double v = 0;
    if (valued) {
        v = number(value, "bound");
        if (v >= MPS_INFINITE_BOUND) v = MPS_INFINITY;
        if (v <= -MPS_INFINITE_BOUND) v = -MPS_INFINITY;
    }
    if (type == "UP" || type == "UI") {
        c.upper = v;
        if (v < 0 && c.lower == 0 && lower_set == 0) c.lower = -MPS_INFINITY;
        if (type == "UI") c.integer = true;
    } else if (type == "LO" || type == "LI") {
        c.lower = v;
        lower_set = 1;
        if (type == "LI") c.integer = true;
    } else if (type == "FX") {
        c.lower = c.upper = v;
        lower_set = 1;
    } else if (type == "FR") {
        c.lower = -MPS_INFINITY;
        c.upper = MPS_INFINITY;
        lower_set = 1;
    } else if (type == "MI") {
        c.lower = -MPS_INFINITY;
        lower_set = 1;
    } else if (type == "PL") {
        c.upper = MPS_INFINITY;
    } else {  // BV
        c.integer = true;
        c.lower = 0;
        c.upper = 1;
        lower_set = 1;
    }
    if (std::isinf(c.lower) && c.lower > 0) refuse("column " + col + " has the lower bound infinity");
    if (std::isinf(c.upper) && c.upper < 0) refuse("column " + col + " has the upper bound minus infinity");
}

std::string free_name(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (c == ' ' || c == '\t') c = '_';
    return out;
}

// The names of one kind (rows, or columns) as the free form writes them: a
// name without blanks as it is, a name with blanks with each blank as '_',
// and then, where that meets another name of the kind, a '~' and a number
// that makes it unique, so that no two names are written the same.
std::vector<std::string> written_names(const std::vector<std::string>& names) {
    std::set<std::string> used;
    for (const std::string& n : names)
        if (n.find_first_of(" \t") == std::string::npos) used.insert(n);
    std::vector<std::string> written;
    written.reserve(names.size());
    for (const std::string& n : names) {
        if (n.find_first_of(" \t") == std::string::npos) {
            written.push_back(n);
            continue;
        }
        const std::string base = free_name(n);
        std::string candidate = base;
        for (int k = 2; used.count(candidate) != 0; ++k) candidate = base + "~" + std::to_string(k);
        used.insert(candidate);
        written.push_back(candidate);
    }
    return written;
}

std::string number_item(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

}  // namespace

double MpsRow::lower() const {
    switch (kind) {
        case MpsRowKind::less: return ranged ? rhs - std::fabs(range) : -MPS_INFINITY;
        case MpsRowKind::greater: return rhs;
        case MpsRowKind::equal: return ranged && range < 0 ? rhs + range : rhs;
        default: return -MPS_INFINITY;
    }
}

double MpsRow::upper() const {
    switch (kind) {
        case MpsRowKind::less: return rhs;
        case MpsRowKind::greater: return ranged ? rhs + std::fabs(range) : MPS_INFINITY;
        case MpsRowKind::equal: return ranged && range > 0 ? rhs + range : rhs;
        default: return MPS_INFINITY;
    }
}

std::string MpsError::text() const { return file + ":" + std::to_string(line) + ": " + reason; }

bool mps_read_source(const MpsSource& source, const std::string& file, MpsModel& model, MpsError& error,
                     int name_limit) {
    model = MpsModel{};
    MpsModel read;
    Reader reader(read, name_limit, file);
    try {
        read_source(source, reader);
    } catch (const Refusal& r) {
        error = {file, r.line, r.reason, r.beyond_limit};
        return false;
    }
    model = std::move(read);
    return true;
}

bool mps_read_bytes(std::string_view bytes, const std::string& file, MpsModel& model, MpsError& error,
                    int name_limit) {
    const MpsSource from_memory = [&bytes](char* buffer, size_t size) -> long {
        const size_t n = std::min(size, bytes.size());
        std::memcpy(buffer, bytes.data(), n);
        bytes.remove_prefix(n);
        return static_cast<long>(n);
    };
    return mps_read_source(from_memory, file, model, error, name_limit);
}

std::string mps_write_free(const MpsModel& model) {
    std::vector<std::string> row_names, column_names;
    for (const MpsRow& r : model.rows) row_names.push_back(r.name);
    for (const MpsColumn& c : model.columns) column_names.push_back(c.name);
    row_names = written_names(row_names);
    column_names = written_names(column_names);
    const auto row_name = [&](int i) { return row_names[static_cast<size_t>(i)]; };
    std::string out = "NAME " + free_name(model.name) + "\n";
    // Minimizing is the form's default: only a maximized model needs OBJSENSE.
    if (model.sense == MpsSense::maximize) out += "OBJSENSE\n    MAX\n";
    out += "ROWS\n";
    for (size_t i = 0; i < model.rows.size(); ++i)
        out += std::string(" ") + static_cast<char>(model.rows[i].kind) + "  " + row_names[i] + "\n";
    out += "COLUMNS\n";
    bool integer = false;
    int marker = 0;
    for (size_t j = 0; j < model.columns.size(); ++j) {
        const MpsColumn& c = model.columns[j];
        if (c.integer != integer) {
            out += "    M" + std::to_string(++marker) + "  'MARKER'  " + (c.integer ? "'INTORG'" : "'INTEND'") + "\n";
            integer = c.integer;
        }
        const std::string& name = column_names[j];
        if (model.objective >= 0 && c.cost != 0)
            out += "    " + name + "  " + row_name(model.objective) + "  " +
                   number_item(c.cost) + "\n";
        for (const MpsEntry& e : c.entries)
            out += "    " + name + "  " + row_name(e.row) + "  " +
                   number_item(e.value) + "\n";
        // A column without entries is still declared, with a zero cost.
        if (c.entries.empty() && c.cost == 0 && model.objective >= 0)
            out += "    " + name + "  " + row_name(model.objective) + "  0\n";
    }
    if (integer) out += "    M" + std::to_string(++marker) + "  'MARKER'  'INTEND'\n";
    out += "RHS\n";
    if (model.objective >= 0 && model.objective_constant != 0)
        out += "    RHS  " + row_name(model.objective) + "  " +
               number_item(-model.objective_constant) + "\n";
    for (size_t i = 0; i < model.rows.size(); ++i) {
        const MpsRow& r = model.rows[i];
        if (r.kind != MpsRowKind::free && r.rhs != 0) out += "    RHS  " + row_names[i] + "  " + number_item(r.rhs) + "\n";
    }
    bool ranges = false;
    for (size_t i = 0; i < model.rows.size(); ++i) {
        const MpsRow& r = model.rows[i];
        if (!r.ranged) continue;
        if (!ranges) out += "RANGES\n";
        ranges = true;
        out += "    RNG  " + row_names[i] + "  " + number_item(r.range) + "\n";
    }
    out += "BOUNDS\n";
    for (size_t j = 0; j < model.columns.size(); ++j) {
        const MpsColumn& c = model.columns[j];
        const std::string& name = column_names[j];
        const bool lower_inf = std::isinf(c.lower), upper_inf = std::isinf(c.upper);
        if (lower_inf && upper_inf) {
            out += " FR BND  " + name + "\n";
        } else if (!lower_inf && !upper_inf && c.lower == c.upper) {
            out += " FX BND  " + name + "  " + number_item(c.lower) + "\n";
        } else {
            // A lower bound of 0 is written when the upper bound is negative:
            // UP alone would take the lower bound away.
            if (lower_inf) out += " MI BND  " + name + "\n";
            else if (c.lower != 0 || (!upper_inf && c.upper < 0))
                out += " LO BND  " + name + "  " + number_item(c.lower) + "\n";
            if (!upper_inf) out += " UP BND  " + name + "  " + number_item(c.upper) + "\n";
            else if (c.integer) out += " PL BND  " + name + "\n";
        }
    }
    out += "ENDATA\n";
    return out;
}

}  // namespace vx
