/*
 * Carries a linear program between three forms: LpModel, free MPS text and the answers of two
 * solvers. One writer serves both MPS dialects, and the reader takes back the system's dialect, so
 * the sign of the constant and the rule for a negative UP must agree between the two. The glpsol
 * runners funnel into one function that starts the program and picks its solution file apart. The
 * checkers never solve anything: they recompute activities, reduced costs and the objective from
 * the model's own data and return every disagreement found as text, an empty list meaning success.
 */
#include "tests/batch/lp_support.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>

#include "tests/batch/batch_support.h"
#include "tests/support/child.h"

namespace vx::test {

namespace {

constexpr const char* GLPSOL = "/usr/bin/glpsol";

}  // namespace

// RANGES widens a row away from its right-hand side, in a direction set by the kind. With rhs 10,
// an L row with range 4 or -4 runs from 6 to 10. For an E row the sign decides: range -3 gives 7
// to 10, while a positive range leaves the lower limit at 10.
double LpRow::lower() const {
    switch (kind) {
        case 'L': return ranged ? rhs - std::fabs(range) : -LP_INFINITY;
        case 'G': return rhs;
        default: return ranged && range < 0 ? rhs + range : rhs;
    }
}

// The mirror of lower(): with rhs 10, a G row with range 4 or -4 runs from 10 to 14, and an E row
// with range 3 from 10 to 13. An E row with range 0 stays an equality, since neither function
// moves its limit.
double LpRow::upper() const {
    switch (kind) {
        case 'L': return rhs;
        case 'G': return ranged ? rhs + std::fabs(range) : LP_INFINITY;
        default: return ranged && range > 0 ? rhs + range : rhs;
    }
}

std::string lp_number(double v) {
    if (v == 0) return "0";  // no "-0"
    char buf[64];
    // Without a precision argument to_chars writes the shortest text that round-trips, whatever
    // the locale. That is well under 64 characters for a double, so the error code needs no look.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

namespace {

// The MPS text of the model; `glpk` chooses GLPK's conventions.
std::string mps_text(const LpModel& m, bool glpk) {
    std::ostringstream s;
    s << "NAME " << m.name << "\n";
    // GLPK's text carries no sense at all; run_glpsol passes it as an option. For vx the section
    // is left out for a minimum, which is the default, and when solve_args will add --max.
    if (!glpk && m.maximize && !m.sense_by_option) s << "OBJSENSE\n    MAX\n";
    s << "ROWS\n N " << m.objective_name << "\n";
    for (const LpRow& r : m.rows) s << " " << r.kind << " " << r.name << "\n";
    s << "COLUMNS\n";
    // MPS wants all entries of a column together, while m.entries may be in any order, so they are
    // grouped first. The pointers lead into m.entries, which stays unchanged here.
    std::vector<std::vector<const LpEntry*>> by_column(m.columns.size());
    for (const LpEntry& e : m.entries) by_column[static_cast<size_t>(e.column)].push_back(&e);
    for (size_t j = 0; j < m.columns.size(); ++j) {
        const LpColumn& c = m.columns[j];
        std::sort(by_column[j].begin(), by_column[j].end(),
                  [](const LpEntry* a, const LpEntry* b) { return a->row < b->row; });
        // A column exists in MPS only through its lines in COLUMNS. One with no cost and no
        // entries therefore gets an explicit cost of 0; otherwise a later bound on it would name
        // an unknown column.
        if (c.cost != 0 || by_column[j].empty())
            s << " " << c.name << " " << m.objective_name << " " << lp_number(c.cost) << "\n";
        for (const LpEntry* e : by_column[j])
            s << " " << c.name << " " << m.rows[static_cast<size_t>(e->row)].name << " " << lp_number(e->value) << "\n";
    }
    s << "RHS\n";
    // Zero right-hand sides are the default and are left out.
    for (const LpRow& r : m.rows)
        if (r.rhs != 0) s << " rhs " << r.name << " " << lp_number(r.rhs) << "\n";
    // A constant of 5 is written as -5 for vx and as 5 for GLPK; parse_mps turns the sign back.
    if (m.constant != 0) s << " rhs " << m.objective_name << " " << lp_number(glpk ? m.constant : -m.constant) << "\n";
    bool ranges = false;
    for (const LpRow& r : m.rows) {
        if (!r.ranged) continue;
        // The heading is written just before the first range, so a model without ranges has no
        // RANGES section.
        if (!ranges) s << "RANGES\n";
        ranges = true;
        s << " rng " << r.name << " " << lp_number(r.range) << "\n";
    }
    s << "BOUNDS\n";
    for (const LpColumn& c : m.columns) {
        const std::string name = " bnd " + c.name;
        // Infinity stands for a missing bound, and exact comparison is right for it. The cases
        // below cover neither bound, upper only, lower only, fixed, and both.
        const bool has_lo = c.lower != -LP_INFINITY, has_up = c.upper != LP_INFINITY;
        if (!has_lo && !has_up) {
            s << (c.free_as_mi ? " MI" : " FR") << name << "\n";
        } else if (!has_lo) {
            // MI may be dropped only for a negative upper bound: UP -3 alone already takes the
            // lower bound away, but UP 5 alone would leave it at 0. The GLPK text spells MI out in
            // both cases.
            if (glpk || !(c.upper_alone && c.upper < 0)) s << " MI" << name << "\n";
            s << " UP" << name << " " << lp_number(c.upper) << "\n";
        } else if (!has_up) {
            // The default bounds are 0 and infinity, so a column that has just these gets no line.
            if (c.lower != 0) s << " LO" << name << " " << lp_number(c.lower) << "\n";
        } else if (c.lower == c.upper) {
            s << " FX" << name << " " << lp_number(c.lower) << "\n";
        } else {
            // A lower bound other than 0 is stated first. With bounds -5 and -2 the LO line marks
            // the lower bound as given, and the reader then keeps it when it meets UP -2.
            if (c.lower != 0) s << " LO" << name << " " << lp_number(c.lower) << "\n";
            s << " UP" << name << " " << lp_number(c.upper) << "\n";
        }
    }
    s << "ENDATA\n";
    return s.str();
}

// Splits at any run of blanks or tabs, so columns need no fixed positions but a name cannot
// contain a blank. A blank line gives an empty list.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    std::string t;
    while (in >> t) w.push_back(t);
    return w;
}

// Takes the word as a number only as a whole: stod stops at the first character that does not fit,
// so for "12x" it uses 2 of 3 characters and the word is refused. Text without a number, or out of
// the range of a double such as 1e999, makes stod throw and ends in the same error with the line
// number.
double number_of(const std::string& text, int line) {
    size_t used = 0;
    double v = 0;
    try {
        v = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size()) throw std::runtime_error("line " + std::to_string(line) + ": not a number: " + text);
    return v;
}

}  // namespace

std::string mps_for_vx(const LpModel& m) { return mps_text(m, false); }
std::string mps_for_glpk(const LpModel& m) { return mps_text(m, true); }

// Reads line by line, with `section` remembering the last heading. Rows and columns get their
// indices in order of first appearance, and the two maps turn names into these indices, so a name
// must be declared before a later section uses it. Omitted data keeps the defaults of LpRow and
// LpColumn.
LpModel parse_mps(const std::string& text) {
    LpModel m;
    // Emptied so that the first N row can be told from later ones; the default name comes back at
    // the end if there was none.
    m.objective_name.clear();
    std::map<std::string, int> rows, columns;
    // Runs parallel to m.columns: whether a bound line has set the lower bound explicitly, which a
    // default of 0 cannot show.
    std::vector<bool> lower_given;
    std::string section;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Captures the line and its number by reference, so the message names the line being read. It
    // always throws, and the lookups below rely on that: they would otherwise dereference an end
    // iterator.
    auto fail = [&](const std::string& why) {
        throw std::runtime_error("line " + std::to_string(number) + ": " + why + ": " + line);
    };
    auto row_of = [&](const std::string& name) {
        // -1 stands for the objective row, which is not in m.rows. Callers must test for it before
        // using the result as an index.
        if (name == m.objective_name) return -1;
        const auto it = rows.find(name);
        if (it == rows.end()) fail("unknown row");
        return it->second;
    };
    auto column_of = [&](const std::string& name) {
        const auto it = columns.find(name);
        if (it == columns.end()) fail("unknown column");
        return it->second;
    };
    auto sense = [&](const std::string& w) {
        if (w == "MAX" || w == "MAXIMIZE") m.maximize = true;
        else if (w != "MIN" && w != "MINIMIZE") fail("unknown sense");
    };
    while (std::getline(in, line)) {
        ++number;
        const std::vector<std::string> w = words(line);
        if (w.empty() || w[0][0] == '*') continue;
        // Text in the first position makes a heading; data lines are indented. This is what tells
        // a row or column called RHS from the section.
        if (line[0] != ' ' && line[0] != '\t') {
            section = w[0];
            if (section == "NAME") m.name = w.size() > 1 ? w[1] : "";
            // The sense may stand on the heading's own line or on the next one, where the OBJSENSE
            // branch below takes it.
            if (section == "OBJSENSE" && w.size() > 1) sense(w[1]);
            if (section == "ENDATA") break;
            continue;
        }
        if (section == "OBJSENSE") {
            sense(w[0]);
        } else if (section == "ROWS") {
            if (w.size() != 2) fail("a row is a kind and a name");
            if (w[0] == "N") {
                // The first N row is the objective. Further N rows are not recorded, so an entry
                // that refers to one fails as an unknown row.
                if (m.objective_name.empty()) m.objective_name = w[1];
                continue;
            }
            if (w[0] != "L" && w[0] != "G" && w[0] != "E") fail("unknown row kind");
            rows[w[1]] = static_cast<int>(m.rows.size());
            m.rows.push_back({w[1], w[0][0]});
        } else if (section == "COLUMNS") {
            // The name plus pairs makes an odd count: "x r1 3 r2 4" has 5 words.
            if (w.size() % 2 != 1) fail("a column and pairs of row and value");
            // A column may spread over several lines; only its first one creates it, and the flag
            // is added with it to keep both lists the same length.
            if (!columns.count(w[0])) {
                columns[w[0]] = static_cast<int>(m.columns.size());
                m.columns.push_back({w[0]});
                lower_given.push_back(false);
            }
            const int j = columns[w[0]];
            for (size_t k = 1; k < w.size(); k += 2) {
                const int i = row_of(w[k]);
                const double v = number_of(w[k + 1], number);
                if (i < 0) m.columns[static_cast<size_t>(j)].cost += v;
                else m.entries.push_back({i, j, v});
            }
        } else if (section == "RHS" || section == "RANGES") {
            // The set name is optional here and shows in the parity: "rhs r1 5" has 3 words and
            // starts at 1, "r1 5" has 2 and starts at 0.
            for (size_t k = w.size() % 2; k < w.size(); k += 2) {
                const int i = row_of(w[k]);
                const double v = number_of(w[k + 1], number);
                if (section == "RANGES") {
                    if (i < 0) fail("a range on the objective");
                    m.rows[static_cast<size_t>(i)].ranged = true;
                    m.rows[static_cast<size_t>(i)].range = v;
                } else if (i < 0) {
                    // The objective row's right-hand side is the negated constant: -5 in the text
                    // means + 5 in the objective.
                    m.constant = -v;
                } else {
                    m.rows[static_cast<size_t>(i)].rhs = v;
                }
            }
        } else if (section == "BOUNDS") {
            const std::string& kind = w[0];
            const bool valued = kind != "FR" && kind != "MI" && kind != "PL";
            // Unlike RHS, a bound must carry its set name, since the column is taken from the
            // third word.
            if (w.size() != (valued ? 4u : 3u)) fail("a bound is a kind, a set, a column and a value");
            const size_t j = static_cast<size_t>(column_of(w[2]));
            LpColumn& c = m.columns[j];
            const double v = valued ? number_of(w[3], number) : 0;
            if (kind == "UP") {
                c.upper = v;
                // UP -3 on a column whose lower bound was not given means everything up to -3;
                // with the default of 0 kept, no value would fit. UP 5 leaves the 0 in place.
                if (v < 0 && !lower_given[j]) c.lower = -LP_INFINITY;
            } else if (kind == "LO") {
                c.lower = v;
                lower_given[j] = true;
            } else if (kind == "FX") {
                c.lower = c.upper = v;
                lower_given[j] = true;
            } else if (kind == "FR") {
                c.lower = -LP_INFINITY;
                c.upper = LP_INFINITY;
            } else if (kind == "MI") {
                c.lower = -LP_INFINITY;
                lower_given[j] = true;
                // Remembered so that mps_text writes MI again. It matters only while the upper
                // bound stays infinite; with an upper bound the flag is not consulted.
                c.free_as_mi = true;
            } else if (kind == "PL") {
                c.upper = LP_INFINITY;
            } else {
                fail("unknown bound kind");
            }
        } else {
            fail("a line outside the sections");
        }
    }
    if (m.objective_name.empty()) m.objective_name = "obj";
    return m;
}

std::vector<std::string> solve_args(const LpModel& m, const std::string& file, bool dual) {
    // A maximum stated by OBJSENSE is already in the file, so --max is added only for a model
    // whose text leaves the sense out.
    std::vector<std::string> args = {file, "--json"};
    if (m.maximize && m.sense_by_option) args.push_back("--max");
    if (dual) args.push_back("--dual");
    return args;
}

bool glpsol_available() { return exists(GLPSOL); }

GlpkAnswer run_glpsol(const TempDir& dir, const LpModel& m) { return run_glpsol_on(dir, mps_for_glpk(m), m.maximize); }

// Every run uses the names glpk.mps and glpk.sol in `dir`, so two runs must not overlap in one
// folder.
GlpkAnswer run_glpsol_on(const TempDir& dir, const std::string& mps_text, bool maximize) {
    return run_glpsol_file(dir, write_model(dir, "glpk.mps", mps_text), false, maximize);
}

GlpkAnswer run_glpsol_file(const TempDir& dir, const std::string& path, bool fixed_form, bool maximize) {
    const std::string out = (dir / "glpk.sol").string();
    std::error_code gone;
    // The error code keeps a failed removal from throwing.
    std::filesystem::remove(out, gone);  // an answer is never one of a run before
    Child c;
    c.program = GLPSOL;
    c.args = {fixed_form ? "--mps" : "--freemps", path, "--nopresol", "--nomip", maximize ? "--max" : "--min", "-w", out};
    const ChildResult r = run_child(c);
    GlpkAnswer g;
    g.log = r.out + r.err;
    std::istringstream lines(read_file(out));
    std::string line;
    // The solution line "s bas 2 3 f f 12.5" holds the row and column counts, the primal and dual
    // status and the objective. Lines with i and j hold index, status, primal value and dual value
    // of a row or column; they are appended as they come, so the vectors follow the file's order.
    // Without an s line the status stays empty.
    while (std::getline(lines, line)) {
        const std::vector<std::string> w = words(line);
        if (w.size() == 7 && w[0] == "s" && w[1] == "bas") {
            // f means feasible and n that no feasible point exists. No primal point is infeasible
            // whatever the dual says; a primal point without a dual one is unbounded.
            if (w[4] == "f" && w[5] == "f") g.status = "optimal";
            else if (w[4] == "n") g.status = "infeasible";
            else if (w[4] == "f" && w[5] == "n") g.status = "unbounded";
            else g.status = w[4] + "/" + w[5];
            g.objective = std::stod(w[6]);
        } else if (w.size() == 5 && (w[0] == "i" || w[0] == "j")) {
            (w[0] == "i" ? g.row_activity : g.column_value).push_back(std::stod(w[3]));
            (w[0] == "i" ? g.row_dual : g.column_reduced).push_back(std::stod(w[4]));
        }
    }
    return g;
}

namespace {

std::string show(double v) {
    std::ostringstream s;
    // The stream's default of 6 digits would print 1.000001 as 1 and hide deviations of the size
    // tested here.
    s.precision(12);
    s << v;
    return s.str();
}

// A number of a JSON answer, or NaN (with a fault) when it is missing.
double field(const nlohmann::json& item, const char* key, const std::string& who, std::vector<std::string>& faults) {
    if (item.contains(key) && item[key].is_number()) return item[key].get<double>();
    faults.push_back(who + ": no number " + key);
    return std::nan("");
}

// The answer's entries by name: each name of the model exactly once.
std::vector<const nlohmann::json*> entries_by_name(const nlohmann::json& list, const std::vector<std::string>& names,
                                                   const char* what, std::vector<std::string>& faults) {
    // The result lines up with `names`, index for index, and points into `list`, which must
    // outlive it. A missing name leaves a null pointer and a fault, so the caller has to stop on
    // faults before using the pointers.
    std::map<std::string, const nlohmann::json*> seen;
    if (list.is_array())
        for (const nlohmann::json& item : list) {
            const std::string name = item.value("name", std::string());
            if (seen.count(name)) faults.push_back(std::string(what) + " " + name + " reported twice");
            seen[name] = &item;
        }
    std::vector<const nlohmann::json*> out;
    for (const std::string& n : names) {
        const auto it = seen.find(n);
        if (it == seen.end()) faults.push_back(std::string(what) + " " + n + " missing from the answer");
        out.push_back(it == seen.end() ? nullptr : it->second);
    }
    // Catches names that the model does not have: a, b, c and d against a model of a, b and c
    // gives 4 reported, 3 in the model.
    if (seen.size() > names.size())
        faults.push_back(std::string(what) + "s: " + std::to_string(seen.size()) + " reported, the model has " +
                         std::to_string(names.size()));
    return out;
}

}  // namespace

// Works in stages, each needing the one before: match the names, read the numbers, recompute from
// the entries, then judge columns, rows and objective. The first two stages return early on a
// fault; the later ones collect all they find.
std::vector<std::string> certify_optimum(const LpModel& m, const nlohmann::json& answer, double tol) {
    std::vector<std::string> faults;
    const size_t rows = m.rows.size(), cols = m.columns.size();
    std::vector<std::string> row_names, column_names;
    for (const LpRow& r : m.rows) row_names.push_back(r.name);
    for (const LpColumn& c : m.columns) column_names.push_back(c.name);
    // Stands in for a missing list. It is not an array, so each name of the model is then reported
    // missing.
    static const nlohmann::json none;
    const nlohmann::json& columns = answer.is_object() && answer.contains("columns") ? answer["columns"] : none;
    const nlohmann::json& row_list = answer.is_object() && answer.contains("rows") ? answer["rows"] : none;
    const auto col_json = entries_by_name(columns, column_names, "column", faults);
    const auto row_json = entries_by_name(row_list, row_names, "row", faults);
    // Past this point no pointer is null.
    if (!faults.empty()) return faults;

    const double sigma = m.maximize ? -1 : 1;
    std::vector<double> x(cols), reported_d(cols), y(rows), reported_act(rows);
    for (size_t j = 0; j < cols; ++j) {
        x[j] = field(*col_json[j], "value", "column " + m.columns[j].name, faults);
        reported_d[j] = field(*col_json[j], "reduced_cost", "column " + m.columns[j].name, faults);
    }
    for (size_t i = 0; i < rows; ++i) {
        reported_act[i] = field(*row_json[i], "activity", "row " + m.rows[i].name, faults);
        y[i] = field(*row_json[i], "dual", "row " + m.rows[i].name, faults);
    }
    // A NaN must not go further: every comparison with it is false, so the tests below would pass
    // it without a fault.
    if (!faults.empty()) return faults;

    // One pass over the entries sums up both directions, A x by row and A'y by column. The size
    // sums add absolute values, so that cancellation does not shrink the tolerance: for 2 x - 3 y
    // at x = 4, y = 1 the activity is 5 but its size 11.
    std::vector<double> act(rows, 0), act_size(rows, 0), row_amax(rows, 0), price(cols, 0), price_size(cols, 0);
    for (const LpEntry& e : m.entries) {
        const size_t i = static_cast<size_t>(e.row), j = static_cast<size_t>(e.column);
        act[i] += e.value * x[j];
        act_size[i] += std::fabs(e.value * x[j]);
        row_amax[i] = std::max(row_amax[i], std::fabs(e.value));
        price[j] += e.value * y[i];
        price_size[j] += std::fabs(e.value * y[i]);
    }
    double cost_size = 1;
    for (const LpColumn& c : m.columns) cost_size = std::max(cost_size, std::fabs(c.cost));

    // Columns: bounds, reduced costs, their signs, the reported status.
    double cx = 0, cx_size = 0;
    for (size_t j = 0; j < cols; ++j) {
        const LpColumn& c = m.columns[j];
        const std::string who = "column " + c.name + " (value " + show(x[j]) + ", reduced cost " + show(reported_d[j]) + ")";
        cx += c.cost * x[j];
        cx_size += std::fabs(c.cost * x[j]);
        // An infinite bound gives an infinite tolerance, with which the two bound tests below
        // cannot fail.
        const double t_lo = tol * std::max(1.0, std::fabs(c.lower)), t_up = tol * std::max(1.0, std::fabs(c.upper));
        if (x[j] < c.lower - t_lo) faults.push_back(who + ": below its lower bound " + show(c.lower));
        if (x[j] > c.upper + t_up) faults.push_back(who + ": above its upper bound " + show(c.upper));
        // The finiteness test is needed: for an infinite bound both distance and tolerance are
        // infinite, and the column would count as being at it.
        const bool at_lo = std::isfinite(c.lower) && std::fabs(x[j] - c.lower) <= t_lo;
        const bool at_up = std::isfinite(c.upper) && std::fabs(x[j] - c.upper) <= t_up;
        const double d = c.cost - price[j];
        const double td = tol * std::max({1.0, std::fabs(c.cost), price_size[j]});
        // The sign tests below use the recomputed d, so a wrong reported value is one fault and
        // does not disturb them.
        if (std::fabs(d - reported_d[j]) > td)
            faults.push_back(who + ": c - A'y gives the reduced cost " + show(d));
        // Turns a maximum into a minimum. For a maximum with d = 3 at the lower bound g is -3, a
        // fault, because raising the column would still improve the objective.
        const double g = sigma * d;
        // A fixed column is at both bounds at once, and its reduced cost may have either sign.
        if (at_lo && !at_up && g < -td) faults.push_back(who + ": at its lower bound with a reduced cost of the wrong sign");
        if (at_up && !at_lo && g > td) faults.push_back(who + ": at its upper bound with a reduced cost of the wrong sign");
        if (!at_lo && !at_up && std::fabs(g) > td) faults.push_back(who + ": between its bounds with a reduced cost not 0");
        const std::string status = col_json[j]->value("status", std::string());
        // A basic column may also sit on a bound, so its position is not tested, only its reduced
        // cost.
        if (status == "basic" || status == "free") {
            if (std::fabs(d) > td) faults.push_back(who + ": " + status + " with a reduced cost not 0");
        } else if (status == "lower") {
            if (!at_lo) faults.push_back(who + ": status lower, away from its lower bound " + show(c.lower));
        } else if (status == "upper") {
            if (!at_up) faults.push_back(who + ": status upper, away from its upper bound " + show(c.upper));
        } else {
            faults.push_back(who + ": status \"" + status + "\"");
        }
    }

    // Rows: limits, the reported activity, the duals' signs.
    for (size_t i = 0; i < rows; ++i) {
        const LpRow& r = m.rows[i];
        const double lo = r.lower(), up = r.upper();
        const std::string who = "row " + r.name + " (activity " + show(act[i]) + ", dual " + show(y[i]) + ")";
        double size = std::max(1.0, act_size[i]);
        // Only finite limits may enter the size; an infinite one would make the tolerance infinite
        // and let every activity pass.
        if (std::isfinite(lo)) size = std::max(size, std::fabs(lo));
        if (std::isfinite(up)) size = std::max(size, std::fabs(up));
        const double t = tol * size;
        if (act[i] < lo - t) faults.push_back(who + ": below its lower limit " + show(lo));
        if (act[i] > up + t) faults.push_back(who + ": above its upper limit " + show(up));
        if (std::fabs(act[i] - reported_act[i]) > t) faults.push_back(who + ": reported activity " + show(reported_act[i]));
        // Both hold for an equality row, whose dual may have either sign.
        const bool at_lo = std::isfinite(lo) && std::fabs(act[i] - lo) <= t;
        const bool at_up = std::isfinite(up) && std::fabs(act[i] - up) <= t;
        // Multiplying by the largest coefficient cancels the row's scaling: coefficient 2 with
        // dual 3 gives 6, and so does the same row times 1000, with 2000 and 0.003.
        const double g = sigma * y[i] * std::max(row_amax[i], 1e-300);
        const double tg = tol * cost_size;
        if (at_lo && !at_up && g < -tg) faults.push_back(who + ": at its lower limit with a dual of the wrong sign");
        if (at_up && !at_lo && g > tg) faults.push_back(who + ": at its upper limit with a dual of the wrong sign");
        if (!at_lo && !at_up && std::fabs(g) > tg) faults.push_back(who + ": strictly inside its limits with a dual not 0");
    }

    // The objective.
    const double objective = field(answer, "objective", "the answer", faults);
    const double expected = cx + m.constant;
    if (std::fabs(objective - expected) > tol * std::max({1.0, std::fabs(expected), cx_size}))
        faults.push_back("objective " + show(objective) + ", but c x + constant = " + show(expected));
    return faults;
}

std::vector<std::string> check_infeasible(const LpModel& m, const nlohmann::json& answer) {
    std::vector<std::string> faults;
    if (!answer.is_object() || !answer.contains("objective") || !answer["objective"].is_null())
        faults.push_back("the objective of an infeasible outcome is not null");
    // value() throws on anything but an object, hence the test before it; an absent list comes
    // back as null and fails the next check.
    const nlohmann::json violated = answer.is_object() ? answer.value("violated", nlohmann::json()) : nlohmann::json();
    if (!violated.is_array() || violated.empty()) {
        faults.push_back("no \"violated\" list");
        return faults;
    }
    for (const nlohmann::json& v : violated) {
        const std::string row = v.value("row", std::string()), column = v.value("column", std::string());
        bool known = false;
        // An entry may name a row or a column. The emptiness tests keep an entry without a name
        // from matching.
        for (const LpRow& r : m.rows) known = known || (!row.empty() && r.name == row);
        for (const LpColumn& c : m.columns) known = known || (!column.empty() && c.name == column);
        if (!known) faults.push_back("violated: not a row or column of the model: " + v.dump());
        if (!v.contains("amount") || !v["amount"].is_number() || !(v["amount"].get<double>() > 0))
            faults.push_back("violated: no positive amount: " + v.dump());
    }
    return faults;
}

std::string fault_lines(const std::vector<std::string>& faults) {
    std::string s;
    for (const std::string& f : faults) s += "  " + f + "\n";
    return s;
}

}  // namespace vx::test
