// A plan in the system's own terms (see native_plan.h).
#include "models/native_plan.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

#include "common/codes.h"
#include "common/data_keys.h"
#include "common/listfile.h"
#include "common/numforms.h"
#include "platform/files.h"

namespace vx {

namespace {

constexpr double KEY_GROUP = 10000;
constexpr double GROUP_LIMIT = 32768;  // a group number beyond 16 bits is the generator's overflow
constexpr char REMARK = ';';
constexpr int OBJECTIVE_NAME_WIDTH = 6;

// One item of the records' list form, with the line it stands on.
struct Item {
    std::string text;
    bool quoted = false;
    int line = 0;
};

std::string trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

std::string upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

std::string at_line(int line) { return "line " + std::to_string(line) + ": "; }

// The line without its remark (a ';' outside a quoted text).
std::string without_remark(std::string_view line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == REMARK && !quoted) return std::string(line.substr(0, i));
    }
    return std::string(line);
}

// The items of one line: ended by commas or the line's end; blanks before an
// item skipped; a quoted text runs to its closing quote. A comma at the end of
// a line leaves no empty item behind it (the record goes on on the next line).
bool line_items(const std::string& line, int number, std::vector<Item>& items, std::string& error) {
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= n) break;
        Item item;
        item.line = number;
        if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                error = at_line(number) + "a quoted text has no closing quote";
                return false;
            }
            item.text = line.substr(i + 1, close - i - 1);
            item.quoted = true;
            i = close + 1;
            while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
            if (i < n && line[i] != ',') {
                error = at_line(number) + "text after the quoted item \"" + item.text + "\"";
                return false;
            }
        } else {
            const size_t comma = line.find(',', i);
            const size_t end = comma == std::string::npos ? n : comma;
            item.text = trimmed(std::string_view(line).substr(i, end - i));
            i = end;
            if (item.text.empty()) {
                error = at_line(number) + "an empty item";
                return false;
            }
        }
        items.push_back(std::move(item));
        if (i < n && line[i] == ',') ++i;
    }
    return true;
}

bool number_of(const Item& item, double& value) {
    if (item.quoted || item.text.empty()) return false;
    const char* begin = item.text.c_str();
    char* end = nullptr;
    errno = 0;
    value = std::strtod(begin, &end);
    if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(value)) return false;
    // Exponents as the system writes a double ("1D+05") are read too.
    return true;
}

// Takes the items of the records one after the other.
class ItemCursor {
public:
    explicit ItemCursor(const std::vector<Item>& items) : items_(items) {}
    bool at_end() const { return next_ >= items_.size(); }
    // The line of the next item; at the end, the line of the last one (where
    // a record cut short ends).
    int line() const { return next_ < items_.size() ? items_[next_].line : (items_.empty() ? 0 : items_.back().line); }
    // The line of the item taken last.
    int last_line() const { return last_line_; }

    bool integer(const char* what, long& value, std::string& error) {
        double v = 0;
        if (!take(what, v, error)) return false;
        if (v != std::trunc(v) || v < -32768 || v > 32767) {
            error = at_line(last_line_) + what + " must be a whole number from -32768 to 32767, not " + last_text_;
            return false;
        }
        value = static_cast<long>(v);
        return true;
    }
    bool single(const char* what, float& value, std::string& error) {
        double v = 0;
        if (!take(what, v, error)) return false;
        if (std::fabs(v) > 1.7014117E+38) {
            error = at_line(last_line_) + what + " is beyond the range of a single: " + last_text_;
            return false;
        }
        value = static_cast<float>(v);
        return true;
    }
    bool key(const char* what, double& value, std::string& error) {
        if (!take(what, value, error)) return false;
        if (std::fabs(std::trunc(value / KEY_GROUP)) >= GROUP_LIMIT) {
            error = at_line(last_line_) + what + " " + last_text_ + " has a group number beyond 32767";
            return false;
        }
        return true;
    }
    bool text(const char* what, std::string& value, std::string& error) {
        if (at_end()) {
            error = at_line(line()) + "the record ends before its " + what;
            return false;
        }
        const Item& item = items_[next_++];
        last_line_ = item.line;
        value = item.text;
        return true;
    }

private:
    bool take(const char* what, double& value, std::string& error) {
        if (at_end()) {
            error = at_line(line()) + "the record ends before its " + what;
            return false;
        }
        const Item& item = items_[next_++];
        last_line_ = item.line;
        last_text_ = item.quoted ? "\"" + item.text + "\"" : item.text;
        if (!number_of(item, value)) {
            error = at_line(item.line) + what + " must be a number, not " + last_text_;
            return false;
        }
        return true;
    }
    const std::vector<Item>& items_;
    size_t next_ = 0;
    int last_line_ = 0;
    std::string last_text_;
};

// The values of a record's coded fields that the generator acts on (its
// record kinds, data kinds, transfer kinds, directions, row senses and sign
// flags); a value beyond them would be taken silently by the generator as
// some other meaning (a flag of 7 as a set that is not exactly 1, a row sense
// of 9 as a row type no program knows), so a plan is refused at it.
struct KnownValue {
    long value;
    const char* meaning;
};
constexpr KnownValue FLAGS[] = {{0, "remove"}, {1, "set"}};
constexpr KnownValue RECORD_KINDS[] = {
    {RECORD_COLUMN_DATA, "column data"}, {RECORD_TRANSFER, "transfer"}, {RECORD_ROW_ENTRY, "row entry"}};
constexpr KnownValue DATA_KINDS[] = {{1, "price"},        {2, "cost"},         {3, "low limit"},
                                     {4, "high limit"},   {5, "fix limit"},    {6, "range limit"},
                                     {7, "binary"},       {8, "integer"},      {9, "semi-continuous"}};
constexpr KnownValue TRANSFER_KINDS[] = {{1, "within the item"}, {2, "with a resource row"}};
constexpr KnownValue DIRECTIONS[] = {{1, "demand"}, {2, "supply, sign negated"}, {3, "supply, sign kept"}};
constexpr KnownValue ROW_SENSES[] = {{ROW_LE, "<LE>"},          {ROW_EQ, "<EQ>"},
                                     {ROW_GE, "<GE>"},          {ROW_RANGE, "<RN>"},
                                     {ROW_EQ_LABELLED, "<EQ>"}, {ROW_XFER_COST, "<XFERcost>"},
                                     {ROW_APLY_COST, "<APLYcost>"}};
constexpr KnownValue SIGN_FLAGS[] = {{1, "keep"}, {2, "negate"}};

template <size_t N>
bool known(const char* what, long value, const KnownValue (&values)[N], int line, std::string& error) {
    for (const KnownValue& v : values) {
        if (v.value == value) return true;
    }
    std::string list;
    for (size_t k = 0; k < N; ++k) {
        if (k > 0) list += k + 1 == N ? " or " : ", ";
        list += std::to_string(values[k].value) + " (" + values[k].meaning + ")";
    }
    error = at_line(line) + what + " must be " + list + ", not " + std::to_string(value);
    return false;
}

bool read_one_record(ItemCursor& in, PlanRecord& r, std::string& error) {
    r.line = in.line();
    if (!in.integer("flag", r.flag, error) || !known("flag", r.flag, FLAGS, in.last_line(), error) ||
        !in.integer("record kind", r.kind, error) ||
        !known("record kind", r.kind, RECORD_KINDS, in.last_line(), error) || !in.key("data key", r.key, error))
        return false;
    switch (r.kind) {
        case RECORD_COLUMN_DATA:
            return in.integer("data kind", r.code, error) &&
                   known("data kind", r.code, DATA_KINDS, in.last_line(), error) &&
                   in.single("value A", r.a, error) && in.single("value B", r.b, error);
        case RECORD_TRANSFER:
            return in.integer("transfer kind", r.code, error) &&
                   known("transfer kind", r.code, TRANSFER_KINDS, in.last_line(), error) &&
                   in.key("transfer key", r.second_key, error) && in.integer("direction", r.direction, error) &&
                   known("direction", r.direction, DIRECTIONS, in.last_line(), error) &&
                   in.single("quantity", r.b, error);
        default:  // RECORD_ROW_ENTRY
            if (!in.integer("row sense", r.code, error) ||
                !known("row sense", r.code, ROW_SENSES, in.last_line(), error) ||
                !in.text("row name", r.row, error))
                return false;
            if (r.row.find('"') != std::string::npos) {
                error = at_line(in.last_line()) + "a row name cannot hold a double quote";
                return false;
            }
            return in.integer("sign flag", r.direction, error) &&
                   known("sign flag", r.direction, SIGN_FLAGS, in.last_line(), error) &&
                   in.single("value A", r.a, error) && in.single("value B", r.b, error);
    }
}

// The group and item numbers of a key, as the generator splits it (the
// readers above refuse a key whose group is beyond 16 bits).
int group_of(double key) { return split_key(key).group; }
double item_of(double key) { return split_key(key).item; }

bool parse_key_word(const std::string& word, double& key) {
    Item item;
    item.text = word;
    if (!number_of(item, key)) return false;
    return key >= 0 && std::fabs(std::trunc(key / KEY_GROUP)) < GROUP_LIMIT;
}

// The first word of a line and the rest after it, trimmed.
void split_word(const std::string& line, std::string& word, std::string& rest) {
    const std::string t = trimmed(line);
    size_t e = 0;
    while (e < t.size() && t[e] != ' ' && t[e] != '\t') ++e;
    word = t.substr(0, e);
    rest = trimmed(std::string_view(t).substr(e));
}

// Walks the lines of a text without copying it: each line without its line
// end (LF or CR LF).
class LineWalk {
public:
    explicit LineWalk(std::string_view text) : text_(text) {}
    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        const size_t lf = text_.find('\n', pos_);
        const size_t end = lf == std::string_view::npos ? text_.size() : lf;
        line = text_.substr(pos_, end - pos_);
        pos_ = lf == std::string_view::npos ? text_.size() : lf + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    }
    size_t position() const { return pos_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// The records of the items of whole lines, one after the other: a record
// that the items end before its last field is refused at the line where
// they end. Beyond PLAN_RECORD_LIMIT records the plan is refused, so that a
// plan takes memory in proportion to what the system can hold, whatever its
// size.
bool take_records(const std::vector<Item>& items, std::vector<PlanRecord>& records, std::string& error) {
    ItemCursor in(items);
    while (!in.at_end()) {
        PlanRecord r;
        if (!read_one_record(in, r, error)) return false;
        if (records.size() >= PLAN_RECORD_LIMIT) {
            error = at_line(r.line) + "more than " + std::to_string(PLAN_RECORD_LIMIT) +
                    " records: a plan of " + std::to_string(PLAN_NAME_LIMIT) + " names sets no more values than that";
            return false;
        }
        records.push_back(std::move(r));
    }
    return true;
}

bool good_name(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x21 || u > 0x7E || c == '"' || c == ',' || c == REMARK) return false;
    }
    return true;
}

}  // namespace

std::string key_column_name(double key) {
    const KeySplit k = split_key(key);
    return key_name_of(k.group, k.item);
}

std::string key_resource_row(double key) {
    const KeySplit k = split_key(key);
    return resource_row_name(k.group, k.item);
}

bool is_native_plan(std::string_view text) {
    // Line by line as text_lines splits them (a CR before the LF goes with
    // the blanks), up to the first line that holds more than a remark.
    size_t at = 0;
    while (at < text.size()) {
        const size_t lf = text.find('\n', at);
        const size_t end = lf == std::string_view::npos ? text.size() : lf;
        const std::string line = trimmed(without_remark(text.substr(at, end - at)));
        at = end + 1;
        if (line.empty()) continue;
        return upper(line) == NATIVE_PLAN_MAGIC;
    }
    return false;
}

bool read_data_records(std::string_view text, int first_line, std::vector<PlanRecord>& records, std::string& error) {
    records.clear();
    LineWalk lines(text.substr(0, text.find('\x1A')));
    std::vector<Item> items;  // the items of the records begun and not yet ended
    std::string_view raw;
    int number = first_line - 1;
    while (lines.next(raw)) {
        ++number;
        const std::string line = trimmed(without_remark(raw));
        if (!line_items(line, number, items, error)) return false;
        // A record goes on over a line that ends with a comma (and over the
        // blank and remark lines after it); any other line ends it there.
        if (line.empty() || line.back() == ',') continue;
        if (!take_records(items, records, error)) return false;
        items.clear();
    }
    return take_records(items, records, error);
}

bool read_native_plan(std::string_view text, NativePlan& plan, std::string& error) {
    plan = NativePlan{};
    const std::string_view body = text.substr(0, text.find('\x1A'));
    LineWalk lines(body);
    std::set<std::string> names;
    bool magic = false, data = false;
    int number = 0;
    auto add = [&](std::vector<PlanName>& list, std::string name, const std::string& description, int number) {
        if (!names.insert(name).second) {
            error = at_line(number) + "the name " + name + " is named twice";
            return false;
        }
        list.push_back({std::move(name), description});
        return true;
    };
    std::string_view raw;
    while (!data && lines.next(raw)) {
        ++number;
        const std::string line = trimmed(without_remark(raw));
        if (line.empty()) continue;
        if (!magic) {
            if (upper(line) != NATIVE_PLAN_MAGIC) {
                error = at_line(number) + "a plan begins with the line " + std::string(NATIVE_PLAN_MAGIC);
                return false;
            }
            magic = true;
            continue;
        }
        std::string word, rest;
        split_word(line, word, rest);
        word = upper(word);
        std::string first, description;
        split_word(rest, first, description);
        double key = 0;
        const bool keyed = word == "COLUMN" || word == "DEMAND" || word == "SUPPLY" || word == "RESOURCE";
        if (keyed && !parse_key_word(first, key)) {
            error = at_line(number) + word + " needs a key (group x 10000 + item, at least 0), not \"" + first + "\"";
            return false;
        }
        if ((word == "DEMAND" || word == "SUPPLY") && group_of(key) != 0) {
            error = at_line(number) + word + " takes an item number from 0 to 9999, not " + first;
            return false;
        }
        bool ok = true;
        if (word == "NAME") {
            plan.name = rest;
        } else if (word == "TEXT") {
            plan.text.push_back(rest);
        } else if (word == "OBJECTIVE") {
            const std::string sense = upper(description);
            if (!good_name(first) || (sense != "MAX" && sense != "MIN")) {
                error = at_line(number) + "OBJECTIVE takes a row name and MAX or MIN";
                return false;
            }
            if (!plan.objective.empty()) {
                error = at_line(number) + "a plan has one objective row";
                return false;
            }
            plan.objective = first;
            plan.maximize = sense == "MAX";
            ok = add(plan.rows, first, "objective", number);
            // The objective row stands first among the rows.
            if (ok) std::rotate(plan.rows.begin(), plan.rows.end() - 1, plan.rows.end());
        } else if (word == "COLUMN") {
            ok = add(plan.columns, key_column_name(key), description, number);
        } else if (word == "ROW") {
            if (!good_name(first)) {
                error = at_line(number) + "ROW takes a name without blanks, quotes or commas";
                return false;
            }
            ok = add(plan.rows, first, description, number);
        } else if (word == "DEMAND") {
            ok = add(plan.rows, demand_row_name(key), description, number);
        } else if (word == "SUPPLY") {
            ok = add(plan.rows, supply_row_name(key), description, number);
        } else if (word == "RESOURCE") {
            ok = add(plan.rows, key_resource_row(key), description, number);
        } else if (word == "DATA") {
            data = true;
        } else {
            error = at_line(number) + "unknown line " + word +
                    " (NAME, TEXT, OBJECTIVE, COLUMN, ROW, DEMAND, SUPPLY, RESOURCE or DATA)";
            return false;
        }
        if (!ok) return false;
    }
    if (!magic) {
        error = "the file is empty: a plan begins with the line " + std::string(NATIVE_PLAN_MAGIC);
        return false;
    }
    if (plan.objective.empty()) {
        error = "the plan names no OBJECTIVE row";
        return false;
    }
    if (plan.columns.empty()) {
        error = "the plan names no COLUMN";
        return false;
    }
    if (!data) {
        error = "the plan has no DATA line before its records";
        return false;
    }
    const size_t total = plan.rows.size() + plan.columns.size();
    if (total > PLAN_NAME_LIMIT) {
        error = "the plan names " + std::to_string(total) + " rows and columns; the system holds " +
                std::to_string(PLAN_NAME_LIMIT);
        return false;
    }
    if (!read_data_records(body.substr(lines.position()), number + 1, plan.records, error)) return false;
    return check_record_names(plan, plan.records, error);
}

bool check_record_names(const NativePlan& plan, const std::vector<PlanRecord>& records, std::string& error) {
    std::set<std::string> rows, columns;
    for (const PlanName& n : plan.rows) rows.insert(n.name);
    for (const PlanName& n : plan.columns) columns.insert(n.name);
    auto need = [&](const std::set<std::string>& set, const std::string& name, const char* what, int line) {
        if (set.count(name) != 0) return true;
        error = at_line(line) + "the record names the " + what + " \"" + name + "\", which the plan does not name";
        return false;
    };
    std::string header_column;  // the key name in effect (a negative group keeps the last one)
    std::string last_column;    // the column name used last (transfer kinds of 0 or less)
    for (const PlanRecord& r : records) {
        if (group_of(r.key) >= 0) header_column = key_column_name(r.key);
        const double t = item_of(r.key);
        if (r.kind == RECORD_COLUMN_DATA) {
            if (r.code < 1 || r.code > 9) continue;  // skipped by the generator
            if (!need(columns, header_column, "column", r.line)) return false;
            last_column = header_column;
        } else if (r.kind == RECORD_TRANSFER) {
            const std::string first = r.direction == 1 ? demand_row_name(t) : supply_row_name(t);
            if (!need(rows, first, "row", r.line)) return false;
            if (r.flag == 1 && !need(columns, header_column, "column", r.line)) return false;
            const int g2 = group_of(r.second_key);
            std::string column;
            if (r.code <= 0 || g2 < 0) column = last_column;
            else if (r.code == 1) column = key_column_name(r.second_key);
            else column = key_name_of(static_cast<int16_t>(g2), t);
            if (!need(columns, column, "column", r.line)) return false;
            last_column = column;
            if (r.code >= 2 && !need(rows, key_resource_row(r.second_key), "row", r.line)) return false;
        } else if (r.kind == RECORD_ROW_ENTRY) {
            if (!need(rows, r.row, "row", r.line)) return false;
            if (t != 0) {
                if (!need(columns, header_column, "column", r.line)) return false;
                last_column = header_column;
            }
        }
    }
    return true;
}

std::string plan_objective_label(const NativePlan& plan) {
    std::string name = plan.objective;
    if (name.size() < OBJECTIVE_NAME_WIDTH) name = pad_cut(name, OBJECTIVE_NAME_WIDTH);
    return std::string(plan.maximize ? " max: " : " min: ") + name;
}

std::string data_record_line(const PlanRecord& r, const std::string& objective, const std::string& objective_label) {
    const long flag = r.flag, kind = r.kind;
    switch (r.kind) {
        case RECORD_COLUMN_DATA:
            return list_record_line({flag, kind, r.key, r.code, r.a, r.b});
        case RECORD_TRANSFER:
            return list_record_line({flag, kind, r.key, r.code, r.second_key, r.direction, r.b});
        case RECORD_ROW_ENTRY:
            return list_record_line(
                {flag, kind, r.key, r.code, r.row == objective ? objective_label : r.row, r.direction, r.a, r.b});
        default:
            return list_record_line({flag, kind, r.key});
    }
}

}  // namespace vx
