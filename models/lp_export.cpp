// An MpsModel written in LP format (see lp_format.h for what the writer says
// another way than the model). Sections in the order GLPK's reader takes
// them: the sense, the objective, Subject To, Bounds, General, End.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "models/lp_format.h"

namespace vx {

namespace {

// The longest name GLPK's reader takes.
constexpr size_t GLPK_NAME_LENGTH = 255;
// Room kept below it for the '~' and number that tell two names apart.
constexpr size_t NAME_ROOM = 8;
// Where a line of terms is broken (the reader takes longer ones; people read these).
constexpr size_t LINE_WIDTH = 78;
constexpr const char* UNLABELLED_OBJECTIVE = "obj";
constexpr const char* CONSTANT_COLUMN = "~constant";
constexpr const char* RANGE_COLUMN_PREFIX = "~r_";
// A free row's lower limit: as large a limit as is still none (lp_format.cpp
// reads it back as no limit).
constexpr const char* FREE_ROW_LIMIT = "-1e+30";

// Words GLPK's reader may take for a keyword where a name stands at the
// start of a line or after a number; a name equal to one is written changed.
const char* const KEYWORDS[] = {"minimize", "minimum", "min",     "maximize", "maximum",  "max",      "subject",
                                "such",     "st",      "s.t.",    "st.",      "bounds",   "bound",    "general",
                                "generals", "gen",     "integer", "integers", "int",      "binary",   "binaries",
                                "bin",      "end",     "free",    "inf",      "infinity", "infinite"};

bool name_character(unsigned char c) {
    return std::isalnum(c) != 0 || (c != 0 && std::strchr("!\"#$%&()/,.;?@_`'{}|~", c) != nullptr);
}

bool is_keyword(const std::string& name) {
    std::string lower;
    for (unsigned char c : name) lower += static_cast<char>(std::tolower(c));
    for (const char* k : KEYWORDS)
        if (lower == k) return true;
    return false;
}

bool readable_name(const std::string& name) {
    if (name.empty() || name.size() > GLPK_NAME_LENGTH) return false;
    if (std::isdigit(static_cast<unsigned char>(name[0])) != 0 || name[0] == '.') return false;
    for (unsigned char c : name)
        if (!name_character(c)) return false;
    return !is_keyword(name);
}

// The name with every character GLPK cannot read as '_', a '_' before a first
// digit, '.' or keyword, cut to leave room for a number.
std::string readable_form(const std::string& name) {
    std::string out;
    for (unsigned char c : name) out += name_character(c) ? static_cast<char>(c) : '_';
    if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0])) != 0 || out[0] == '.' || is_keyword(out))
        out.insert(out.begin(), '_');
    if (out.size() > GLPK_NAME_LENGTH - NAME_ROOM) out.resize(GLPK_NAME_LENGTH - NAME_ROOM);
    return out;
}

// The names of one kind (rows, or columns) as the file writes them: a name
// GLPK reads as it is stays (its first use), every other one gets its
// readable form, with '~' and a number where that is taken.
class NameTable {
public:
    // Reserves the names that are written as they are; call for all before name().
    void reserve(const std::string& name) {
        if (readable_name(name)) kept_.insert(name);
    }
    std::string name(const std::string& name) {
        if (readable_name(name) && kept_.count(name) != 0 && taken_.insert(name).second) return name;
        const std::string base = readable_form(name);
        std::string candidate = base;
        for (int k = 1; kept_.count(candidate) != 0 || !taken_.insert(candidate).second; ++k)
            candidate = base + "~" + std::to_string(k);
        return candidate;
    }

private:
    std::unordered_set<std::string> kept_;   // readable names of the model
    std::unordered_set<std::string> taken_;  // names given out
};

// The shortest decimal text that reads back as exactly v.
std::string number_text(double v) {
    char buf[40];
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

// A line of terms "+ 3 x - 2 y", broken before LINE_WIDTH.
class TermLine {
public:
    explicit TermLine(std::string start) : line_(std::move(start)) {}
    void add(double coefficient, const std::string& name) {
        const std::string term = std::string(std::signbit(coefficient) ? " - " : " + ") +
                                 number_text(std::fabs(coefficient)) + " " + name;
        if (line_.size() + term.size() > LINE_WIDTH && any_) {
            text_ += line_ + "\n";
            line_ = " ";
        }
        line_ += term;
        any_ = true;
    }
    // The terms and `tail` ("<= 4"), with the line's end.
    std::string finish(const std::string& tail) {
        if (!tail.empty()) line_ += " " + tail;
        return text_ + line_ + "\n";
    }

private:
    std::string text_;
    std::string line_;
    bool any_ = false;
};

struct RenamedNote {
    const char* kind;
    std::string from, to;
};

}  // namespace

std::string lp_write(const MpsModel& model) {
    const bool has_objective = model.objective >= 0 && model.objective < static_cast<int>(model.rows.size());
    // The names: rows (the objective among them) and columns, then the
    // columns the writer adds.
    NameTable row_names, column_names;
    for (const MpsRow& r : model.rows) row_names.reserve(r.name);
    for (const MpsColumn& c : model.columns) column_names.reserve(c.name);
    std::vector<RenamedNote> renamed;
    auto given = [&renamed](NameTable& table, const std::string& name, const char* kind) {
        std::string out = table.name(name);
        if (out != name) renamed.push_back({kind, name, out});
        return out;
    };
    const std::string objective_name =
        given(row_names, has_objective ? model.rows[static_cast<size_t>(model.objective)].name : UNLABELLED_OBJECTIVE, "row");
    std::vector<std::string> row_name(model.rows.size()), column_name(model.columns.size());
    for (size_t i = 0; i < model.rows.size(); ++i)
        if (static_cast<int>(i) != model.objective) row_name[i] = given(row_names, model.rows[i].name, "row");
    for (size_t j = 0; j < model.columns.size(); ++j) column_name[j] = given(column_names, model.columns[j].name, "column");

    // The rows' terms, from the columns' entries.
    std::vector<std::vector<std::pair<size_t, double>>> terms(model.rows.size());
    for (size_t j = 0; j < model.columns.size(); ++j)
        for (const MpsEntry& e : model.columns[j].entries)
            if (e.row >= 0 && e.row < static_cast<int>(model.rows.size()) && e.row != model.objective)
                terms[static_cast<size_t>(e.row)].emplace_back(j, e.value);

    // The columns the writer adds: one per ranged row, one for the constant
    // (also for a model without columns, whose objective needs a term).
    struct Added {
        std::string name;
        double lower, upper, cost;
    };
    std::vector<Added> added;
    std::vector<std::string> range_column(model.rows.size());
    for (size_t i = 0; i < model.rows.size(); ++i) {
        const MpsRow& r = model.rows[i];
        if (static_cast<int>(i) == model.objective) continue;
        const double lower = r.lower(), upper = r.upper();
        if (lower == -MPS_INFINITY || upper == MPS_INFINITY || lower == upper) continue;
        range_column[i] = column_names.name(RANGE_COLUMN_PREFIX + std::to_string(i));
        added.push_back({range_column[i], 0, upper - lower, 0});
    }
    const bool constant_column = model.objective_constant != 0 || model.columns.empty();
    if (constant_column) added.push_back({column_names.name(CONSTANT_COLUMN), 1, 1, model.objective_constant});
    const std::string& first_column = model.columns.empty() ? added.back().name : column_name[0];

    std::string out = "\\ " + (model.name.empty() ? std::string("model") : model.name) + "\n";
    for (const RenamedNote& n : renamed) out += "\\ " + std::string(n.kind) + " \"" + n.from + "\" is written " + n.to + "\n";
    for (size_t i = 0; i < model.rows.size(); ++i)
        if (!range_column[i].empty())
            out += "\\ row " + row_name[i] + " lies between two limits: an equality with the column " + range_column[i] + "\n";
    if (constant_column && model.objective_constant != 0)
        out += "\\ the objective's constant is the cost of the column " + std::string(CONSTANT_COLUMN) + ", fixed at 1\n";
    out += "\n";
    out += model.sense == MpsSense::maximize ? "Maximize\n" : "Minimize\n";
    TermLine objective(" " + objective_name + ":");
    for (size_t j = 0; j < model.columns.size(); ++j) objective.add(model.columns[j].cost, column_name[j]);
    for (const Added& a : added) objective.add(a.cost, a.name);
    out += objective.finish({});

    out += "\nSubject To\n";
    for (size_t i = 0; i < model.rows.size(); ++i) {
        if (static_cast<int>(i) == model.objective) continue;
        const MpsRow& r = model.rows[i];
        TermLine row(" " + row_name[i] + ":");
        for (const auto& [j, v] : terms[i]) row.add(v, column_name[j]);
        if (terms[i].empty()) row.add(0, first_column);
        const double lower = r.lower(), upper = r.upper();
        std::string tail;
        if (!range_column[i].empty()) {
            row.add(-1, range_column[i]);
            tail = "= " + number_text(lower);
        } else if (lower == upper) {
            tail = "= " + number_text(lower);
        } else if (lower != -MPS_INFINITY) {
            tail = ">= " + number_text(lower);
        } else if (upper != MPS_INFINITY) {
            tail = "<= " + number_text(upper);
        } else {
            tail = std::string(">= ") + FREE_ROW_LIMIT;
        }
        out += row.finish(tail);
    }

    out += "\nBounds\n";
    auto bound = [&out](const std::string& name, double lower, double upper) {
        if (lower == 0 && upper == MPS_INFINITY) return;  // the reader's default
        if (lower == -MPS_INFINITY && upper == MPS_INFINITY) out += " " + name + " free\n";
        else if (lower == upper) out += " " + name + " = " + number_text(lower) + "\n";
        else if (upper == MPS_INFINITY) out += " " + name + " >= " + number_text(lower) + "\n";
        else
            out += " " + (lower == -MPS_INFINITY ? std::string("-inf") : number_text(lower)) + " <= " + name +
                   " <= " + number_text(upper) + "\n";
    };
    for (size_t j = 0; j < model.columns.size(); ++j) bound(column_name[j], model.columns[j].lower, model.columns[j].upper);
    for (const Added& a : added) bound(a.name, a.lower, a.upper);

    std::string general;
    for (size_t j = 0; j < model.columns.size(); ++j)
        if (model.columns[j].integer) general += " " + column_name[j] + "\n";
    if (!general.empty()) out += "\nGeneral\n" + general;
    out += "\nEnd\n";
    return out;
}

}  // namespace vx
