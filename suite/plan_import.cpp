/*
 * Turns a linear model read from MPS into columns that start at zero or above, rows with one
 * right-hand side or a range, and the data records the generator reads, then turns the optimizer's
 * answer back into the model's own terms. plan_import_translate comes first and fills a
 * PlanImport; the run state, the data text and the names text are all written from it. After the
 * run, read_solution_records parses the solution file, and plan_import_map_solution joins it with
 * the same PlanImport and the run record, matching by name. The system column "#k" stands at
 * position k-1 of plan.columns in every step, so that list must not be reordered once it is built.
 * ShownNames serves the way back for display, from a system name to the model's name.
 */
#include "suite/plan_import.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "common/listfile.h"
#include "common/numforms.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace vx {

namespace {

// The generator's tolerance of model data and its infinity (singles).
constexpr float DATA_SMALL = 1E-08f;
constexpr double SYSTEM_INFINITY = 1E+38;
// The text in which a row name's first seven characters must not occur
// (the price transfer's rows), and the prefixes of the demand flag.
constexpr std::string_view PRICE_TRANSFER_TEXT = "demand#apply$#";
constexpr std::string_view DEMAND_PREFIX = "demand";
constexpr std::string_view SUPPLY_PREFIX = "supply";
// Both prefixes below have exactly this length, which lets label_for cut one off and put the other
// on by position alone.
constexpr size_t LABEL_PREFIX_LENGTH = 6;  // " min: " / " max: "
constexpr std::string_view MIN_PREFIX = " min: ";
constexpr std::string_view MAX_PREFIX = " max: ";
constexpr std::string_view DEFAULT_OBJECTIVE_ROW_NAME = "OBJ";  // a model without an objective row

// Data kinds of a column data record.
constexpr long KIND_PRICE = 1;
constexpr long KIND_LOW_LIMIT = 3;
constexpr long KIND_HIGH_LIMIT = 4;
constexpr long KIND_FIX_LIMIT = 5;
constexpr long KIND_RANGE_LIMIT = 6;
// Record kinds and flags.
constexpr long RECORD_COLUMN_DATA = 4;
constexpr long RECORD_ROW_ENTRY = 6;
constexpr long FLAG_SET = 1;
constexpr long SIGN_KEEP = 1;
constexpr long SIGN_NEGATE = 2;
// Column status after the optimizer.
constexpr int16_t COLUMN_AT_UPPER = 3;
// Solution record kinds.
constexpr long SOLUTION_COLUMN = 1;
constexpr long SOLUTION_ROW = 2;

// The last test asks whether the first seven characters of the name occur anywhere inside the
// price transfer text, not whether the name begins with it. A row called "and" is therefore
// reserved, because "demand" contains it, while "DEMAND" is not, since case counts. An empty name
// is found at position 0 and is reserved too.
bool reserved_row_name(const std::string& name, const std::string& objective_name) {
    if (name == objective_name) return true;
    if (name.compare(0, DEMAND_PREFIX.size(), DEMAND_PREFIX) == 0) return true;
    if (name.compare(0, SUPPLY_PREFIX.size(), SUPPLY_PREFIX) == 0) return true;
    return PRICE_TRANSFER_TEXT.find(std::string_view(name).substr(0, 7)) != std::string_view::npos;
}

// Keeps the name part of the label and replaces only its direction: " max: PROFIT" for a minimized
// model becomes " min: PROFIT". A label of six characters or fewer has no name part, so the result
// is the bare prefix.
std::string label_for(bool maximize, const std::string& label) {
    std::string name = label.size() > LABEL_PREFIX_LENGTH ? label.substr(LABEL_PREFIX_LENGTH) : std::string();
    return std::string(maximize ? MAX_PREFIX : MIN_PREFIX) + name;
}

// An infinite value passes, because it means an absent bound and is never written as a number. A
// finite value of 1E+38 or more is refused, before the cast to single could bring it near or past
// the largest single, about 3.4E+38.
bool beyond_single(double v) { return std::isfinite(v) && std::fabs(v) >= SYSTEM_INFINITY; }

std::string counts_text(size_t rows, size_t columns) {
    return std::to_string(rows) + " rows with the objective and " + std::to_string(columns) + " columns";
}

// Replaces each model column x by one or two columns y with a lower bound of zero or more, where x
// = offset + sign * y. Bounds -5 to 10 with cost 2 give offset -5, y from 0 to 15, and -10 added
// to the objective constant. No lower bound and an upper bound of 8 give x = 8 - y with the cost
// negated. A column without bounds becomes the difference of two columns.
void translate_columns(const MpsModel& model, PlanImport& plan) {
    for (size_t j = 0; j < model.columns.size(); ++j) {
        const MpsColumn& c = model.columns[j];
        auto add = [&](ColumnPart part, double offset, double sign, double lower, double upper) {
            PlanColumn pc;
            // The name is built from the position the column is about to take, so the first is
            // "#1". plan_import_data_text forms its keys from the same positions.
            pc.key_name = "#" + std::to_string(plan.columns.size() + 1);
            pc.model_column = static_cast<int>(j);
            pc.part = part;
            pc.offset = offset;
            pc.sign = sign;
            pc.lower = lower;
            pc.upper = upper;
            pc.cost = c.cost * sign;
            plan.objective_constant += c.cost * offset;
            plan.columns.push_back(pc);
        };
        const bool lower_finite = std::isfinite(c.lower), upper_finite = std::isfinite(c.upper);
        if (lower_finite && c.lower >= 0) {
            add(ColumnPart::plain, 0, 1, c.lower, c.upper);
        } else if (lower_finite) {
            add(ColumnPart::shifted, c.lower, 1, 0, upper_finite ? c.upper - c.lower : MPS_INFINITY);
        } else if (upper_finite) {
            add(ColumnPart::mirrored, c.upper, -1, 0, MPS_INFINITY);
        } else {
            // The positive half must come directly before the negative one:
            // plan_import_map_solution assigns the value at the first and subtracts at the second.
            add(ColumnPart::positive, 0, 1, 0, MPS_INFINITY);
            add(ColumnPart::negative, 0, -1, 0, MPS_INFINITY);
        }
    }
}

// The rows with the columns' substitutions, before singletons and names.
void translate_rows(const MpsModel& model, PlanImport& plan) {
    // Lists the plan columns made from each model column, one or two, so that an entry of the
    // model can be copied to each of them.
    std::vector<std::vector<int>> parts(model.columns.size());
    for (size_t k = 0; k < plan.columns.size(); ++k)
        parts[static_cast<size_t>(plan.columns[k].model_column)].push_back(static_cast<int>(k));
    std::vector<std::vector<PlanEntry>> entries(model.rows.size());
    std::vector<double> shift(model.rows.size(), 0.0);
    for (size_t j = 0; j < model.columns.size(); ++j) {
        for (const MpsEntry& e : model.columns[j].entries) {
            if (e.value == 0) continue;  // an explicit zero stores nothing
            for (int k : parts[j]) {
                const PlanColumn& pc = plan.columns[static_cast<size_t>(k)];
                // Substituting x = offset + sign * y leaves e.value * sign on y and a constant
                // e.value * offset, which is gathered in shift and later taken off the row's
                // limits. For 3x <= 12 with x = -5 + y the shift is -15, and the row becomes 3y <=
                // 27.
                entries[static_cast<size_t>(e.row)].push_back({k, e.value * pc.sign});
                shift[static_cast<size_t>(e.row)] += e.value * pc.offset;
            }
        }
    }
    plan.model_row_to_plan.assign(model.rows.size(), -1);
    for (size_t i = 0; i < model.rows.size(); ++i) {
        const MpsRow& r = model.rows[i];
        if (r.kind == MpsRowKind::free) continue;
        PlanRow pr;
        pr.name = r.name;
        pr.model_row = static_cast<int>(i);
        const double lo = r.lower() - shift[i], hi = r.upper() - shift[i];
        // A row with a single right-hand side stores it in both lower and upper, whatever its
        // sense, so later code has to look at the sense before it reads either one as a limit. An
        // equality with a range of zero is treated the same way, as a plain equality.
        if (!r.ranged || (r.kind == MpsRowKind::equal && r.range == 0)) {
            pr.sense = r.kind == MpsRowKind::less ? SENSE_LE : r.kind == MpsRowKind::greater ? SENSE_GE : SENSE_EQ;
            pr.lower = pr.upper = r.kind == MpsRowKind::less ? hi : lo;
        } else if (lo == hi) {
            pr.sense = SENSE_EQ;
            pr.lower = pr.upper = lo;
        } else {
            pr.sense = SENSE_RANGE;
            pr.lower = lo;
            pr.upper = hi;
        }
        pr.entries = std::move(entries[i]);
        plan.rows.push_back(std::move(pr));
    }
}

// A one-entry row whose upper limit is zero would be left out of the
// optimization by the generator (its plan matrix keeps fewer than two
// entries): it becomes a bound of its column. False when the bound leaves the
// column no value.
bool take_out_singletons(PlanImport& plan, std::string& reason) {
    std::vector<PlanRow> kept;
    for (PlanRow& r : plan.rows) {
        // The upper value is tested as a single because that is how the generator will hold it.
        // For a row without a range, upper is simply its right-hand side, so "at least 0" rows are
        // caught here as well.
        if (r.entries.size() != 1 || std::fabs(static_cast<float>(r.upper)) > DATA_SMALL) {
            kept.push_back(std::move(r));
            continue;
        }
        const PlanEntry e = r.entries[0];
        PlanColumn& c = plan.columns[static_cast<size_t>(e.column)];
        // Restores the open side that the stored form hides, since lower and upper are equal for a
        // one-sided row. The division is sound because translate_rows drops zero entries.
        double act_lo = r.sense == SENSE_LE ? -MPS_INFINITY : r.lower;
        double act_hi = r.sense == SENSE_GE ? MPS_INFINITY : r.upper;
        // Dividing by a negative coefficient swaps the ends: -1 * y between -5 and 0 gives y
        // between 0 and 5.
        double lo = e.value > 0 ? act_lo / e.value : act_hi / e.value;
        double hi = e.value > 0 ? act_hi / e.value : act_lo / e.value;
        BoundRow b;
        b.model_row = r.model_row;
        b.column = e.column;
        b.coefficient = e.value;
        // Only a strictly tighter limit is taken over and marked. The marks tell
        // plan_import_map_solution whether this row gave the column its bound, and so whether the
        // row may receive a dual.
        if (lo > c.lower) {
            c.lower = lo;
            b.sets_lower = true;
        }
        if (hi < c.upper) {
            c.upper = hi;
            b.sets_upper = true;
        }
        // Bounds that cross by no more than the tolerance count as equal, and the step after this
        // test closes the gap by raising the upper bound. With lower 0 and upper -5E-09 the column
        // is fixed at 0; with upper -1 the model is refused.
        if (c.lower > c.upper + DATA_SMALL) {
            reason = "row " + r.name + " leaves column " + plan.model.columns[static_cast<size_t>(c.model_column)].name +
                     " no value: the model is infeasible";
            return false;
        }
        if (c.lower > c.upper) c.upper = c.lower;
        plan.notes.push_back("row " + r.name + " has one entry and no right-hand side: it is held as a bound of column " +
                             plan.model.columns[static_cast<size_t>(c.model_column)].name);
        plan.bound_rows.push_back(b);
    }
    // On the failing return above, plan.rows still holds rows whose contents were moved away, so
    // the caller has to discard the plan, as plan_import_translate does.
    plan.rows = std::move(kept);
    return true;
}

// A reserved name gets leading dots until it is free, or .R1, .R2 and so on once it would exceed
// MPS_NAME_WIDTH. The row "and" becomes ".and", or "..and" if another row already has that name.
// PlanRow::model_row still leads to the original name.
void rename_rows(PlanImport& plan) {
    std::unordered_set<std::string> used{plan.objective_name};
    // All names are collected before the first change, so a new name cannot collide with a row
    // that comes later in the list.
    for (const PlanRow& r : plan.rows) used.insert(r.name);
    for (PlanRow& r : plan.rows) {
        if (!reserved_row_name(r.name, plan.objective_name)) continue;
        std::string name = "." + r.name;
        while ((used.count(name) != 0 || reserved_row_name(name, plan.objective_name)) && name.size() <= MPS_NAME_WIDTH)
            name = "." + name;
        for (int k = 1; name.size() > MPS_NAME_WIDTH || used.count(name) != 0; ++k) name = ".R" + std::to_string(k);
        plan.notes.push_back("row " + r.name + " has a name the generator reads in its own way: it is " + name +
                             " in the system");
        // Entered at once, so that the next renamed row cannot receive the same name.
        used.insert(name);
        r.name = name;
    }
}

// Runs on the translated plan, because split columns add to the counts and rows taken out as
// bounds reduce them.
bool check_limits(const PlanImport& plan, const ImportSettings& settings, std::string& reason) {
    // The objective is not in plan.rows, hence the one added to the row count.
    const size_t m = plan.rows.size() + 1, n = plan.columns.size();
    if (m + n > static_cast<size_t>(MPS_NAME_LIMIT)) {
        reason = "the model needs " + std::to_string(m + n) + " names (" + counts_text(m, n) +
                 " after its translation); the system holds " + std::to_string(MPS_NAME_LIMIT);
        return false;
    }
    // The matrix is counted with one row more than m. With 100 columns and 49 constraints, m is 50
    // and the need is 100 * 51 = 5100 cells, so a service capacity of 5 is too small and 6 is
    // enough. The product is formed in long long so that it cannot overflow a narrower type.
    const long long cells = static_cast<long long>(n) * static_cast<long long>(m + 1);
    const long long capacity = static_cast<long long>(settings.service_capacity) * 1000;
    if (cells > capacity) {
        reason = "the matrix needs " + std::to_string(cells) + " cells (" + counts_text(m, n) +
                 "); the installation holds " + std::to_string(capacity);
        return false;
    }
    auto bad_value = [&](double v, const std::string& where) {
        if (!beyond_single(v)) return false;
        reason = where + " holds a value beyond what the system's numbers hold";
        return true;
    };
    for (const PlanColumn& c : plan.columns) {
        const std::string& name = plan.model.columns[static_cast<size_t>(c.model_column)].name;
        if (bad_value(c.cost, "the cost of column " + name) || bad_value(c.lower, "a bound of column " + name) ||
            bad_value(c.upper, "a bound of column " + name))
            return false;
    }
    for (const PlanRow& r : plan.rows) {
        if (bad_value(r.lower, "the right-hand side of row " + r.name) ||
            bad_value(r.upper, "the right-hand side of row " + r.name))
            return false;
        for (const PlanEntry& e : r.entries)
            if (bad_value(e.value, "row " + r.name)) return false;
    }
    return true;
}

std::string record_line(std::initializer_list<ListItem> items) { return list_record_line(items) + "\r\n"; }

// Gives the one record that states a column's bounds, or an empty text for a lower bound of zero
// with no upper bound. It relies on lower never being negative, which translate_columns ensures
// and take_out_singletons keeps, since it only raises lower bounds. Bounds 2 to 10 give a range
// record holding 2 and 10.
std::string bound_record(const PlanColumn& c, long key) {
    const bool has_lower = c.lower > 0, has_upper = std::isfinite(c.upper);
    const float lo = static_cast<float>(c.lower), up = has_upper ? static_cast<float>(c.upper) : 0.0f;
    // Compared as singles, the form in which they are written: two bounds that differ only beyond
    // single precision become a fixed value. This test comes first so that a column held at 0 to 0
    // is fixed too, although has_lower is false for it.
    if (has_upper && lo == up)
        return record_line({FLAG_SET, RECORD_COLUMN_DATA, static_cast<double>(key), KIND_FIX_LIMIT, 0.0f, up});
    if (has_lower && has_upper)
        return record_line({FLAG_SET, RECORD_COLUMN_DATA, static_cast<double>(key), KIND_RANGE_LIMIT, lo, up});
    if (has_lower)
        return record_line({FLAG_SET, RECORD_COLUMN_DATA, static_cast<double>(key), KIND_LOW_LIMIT, 0.0f, lo});
    if (has_upper)
        return record_line({FLAG_SET, RECORD_COLUMN_DATA, static_cast<double>(key), KIND_HIGH_LIMIT, 0.0f, up});
    return {};
}

}  // namespace

// Builds the whole plan in a local object and hands it over only at the end, so on false the
// caller has an empty plan and a reason. The steps depend on their order: rows need the finished
// columns, singletons are taken out before names are given, and the limits are checked on the
// final shape.
bool plan_import_translate(const MpsModel& model, const ImportSettings& settings, PlanImport& plan,
                           std::string& reason) {
    plan = PlanImport{};
    PlanImport p;
    p.model = model;
    // When the model names no direction, the installation's mode decides: an even objective_mode
    // maximizes, an odd one minimizes.
    p.maximize = model.sense == MpsSense::unset ? (settings.objective_mode % 2 == 0)
                                                : model.sense == MpsSense::maximize;
    p.objective_name = label_for(p.maximize, settings.objective_label);
    p.objective_constant = model.objective_constant;
    for (const MpsColumn& c : model.columns) {
        // Must precede translate_columns, which takes the order of the two bounds for granted when
        // it measures a shifted column's width.
        if (c.lower > c.upper) {
            reason = "column " + c.name + " has a lower bound above its upper bound";
            return false;
        }
        if (c.integer) {
            p.notes.push_back("column " + c.name + " is integer: the system solves the model without that demand");
        }
    }
    translate_columns(model, p);
    translate_rows(model, p);
    if (!take_out_singletons(p, reason)) return false;
    rename_rows(p);
    // The map is made anew because taking out singletons moves the remaining rows up. A model row
    // that is free or held as a bound stays at -1, which plan_import_map_solution relies on.
    p.model_row_to_plan.assign(model.rows.size(), -1);
    for (size_t i = 0; i < p.rows.size(); ++i) p.model_row_to_plan[static_cast<size_t>(p.rows[i].model_row)] = static_cast<int>(i);
    if (!check_limits(p, settings, reason)) return false;
    plan = std::move(p);
    return true;
}

// Fills the name table from both ends: column j at index j, row i at name_top - i, so the
// objective, row 1, has index NAME_LIMIT. The counts are narrowed to 16 bits, so the plan should
// be one that has passed check_limits.
void plan_import_to_run(const PlanImport& plan, RunState& state) {
    const int16_t m = static_cast<int16_t>(plan.rows.size() + 1);
    const int16_t n = static_cast<int16_t>(plan.columns.size());
    state.name_capacity = NAME_LIMIT;
    state.name_top = NAME_LIMIT + 1;
    for (size_t k = 1; k < state.name_table.size(); ++k) state.name_table[k].clear();
    if (state.name_table[0].empty()) state.name_table[0] = "..none..";
    for (int16_t j = 1; j <= n; ++j) state.name_table[static_cast<size_t>(j)] = plan.columns[static_cast<size_t>(j - 1)].key_name;
    // Row 1 is the objective, rows 2.. the constraints (the generator sorts them).
    state.name_table[static_cast<size_t>(state.name_top - 1)] = plan.objective_name;
    for (int16_t i = 2; i <= m; ++i)
        state.name_table[static_cast<size_t>(state.name_top - i)] = plan.rows[static_cast<size_t>(i - 2)].name;
    state.row_count = m;
    state.col_count = n;
    state.col_capacity = m;
    state.objective_label = plan.objective_name;
    const bool odd = state.objective_mode % 2 != 0;
    // Flips only the lowest bit, and only when the parity disagrees with the plan: mode 3 with a
    // maximized plan becomes 2, mode 2 stays. The other bits of the mode are kept.
    if (odd == plan.maximize) state.objective_mode = static_cast<int16_t>(state.objective_mode ^ 1);
}

// Writes cost and bounds column by column, then each row's entries followed by its right-hand
// side, and closes with the end mark 0x1A. A zero cost gets no record.
std::string plan_import_data_text(const PlanImport& plan) {
    std::string text;
    for (size_t k = 0; k < plan.columns.size(); ++k) {
        const PlanColumn& c = plan.columns[k];
        const long key = static_cast<long>(k + 1);
        if (c.cost != 0)
            text += record_line({FLAG_SET, RECORD_COLUMN_DATA, static_cast<double>(key), KIND_PRICE, 0.0f,
                                 static_cast<float>(c.cost)});
        text += bound_record(c, key);
    }
    for (const PlanRow& r : plan.rows) {
        // The key is the position plus one, which matches the "#k" in key_name. Each entry repeats
        // the row's sense, so a row with entries has its type even when no right-hand side
        // follows.
        for (const PlanEntry& e : r.entries)
            text += record_line({FLAG_SET, RECORD_ROW_ENTRY, static_cast<double>(e.column + 1), static_cast<long>(r.sense),
                                 r.name, SIGN_KEEP, 0.0f, static_cast<float>(e.value)});
        // The right-hand side; a row without entries still gets its type from it.
        if (r.lower != 0 || r.upper != 0 || r.entries.empty())
            text += record_line({FLAG_SET, RECORD_ROW_ENTRY, 0.0, static_cast<long>(r.sense), r.name, SIGN_NEGATE,
                                 static_cast<float>(r.sense == SENSE_RANGE ? r.lower : 0.0), static_cast<float>(r.upper)});
    }
    text += "\x1A\r\n";
    return text;
}

void plan_import_write_data(const PlanImport& plan, std::string_view dos_name) {
    TextWriter out;
    out.create(dos_name);
    out.write(plan_import_data_text(plan));
    out.close();
}

// A suffix tells that the system's value is not the model's own: ":lo" is measured up from the
// lower bound, ":up" down from the upper one, and ":+" and ":-" are the halves of a column without
// bounds.
std::string plan_column_shown_name(const PlanImport& plan, const PlanColumn& column) {
    const std::string& name = plan.model.columns[static_cast<size_t>(column.model_column)].name;
    switch (column.part) {
        case ColumnPart::plain: return name;
        case ColumnPart::shifted: return name + ":lo";
        case ColumnPart::mirrored: return name + ":up";
        case ColumnPart::positive: return name + ":+";
        case ColumnPart::negative: return name + ":-";
    }
    return name;
}

// The layout is the one shown_names_from_text reads: both counts and the objective constant, then
// the column pairs, then the row pairs with the objective first. The row count includes the
// objective, so the count and the pairs must change together.
std::string plan_import_names_text(const PlanImport& plan) {
    std::string text = record_line({static_cast<long>(plan.columns.size()), static_cast<long>(plan.rows.size() + 1),
                                    plan.objective_constant});
    for (const PlanColumn& c : plan.columns) text += record_line({c.key_name, plan_column_shown_name(plan, c)});
    const MpsModel& m = plan.model;
    text += record_line({plan.objective_name, m.objective >= 0 ? m.rows[static_cast<size_t>(m.objective)].name
                                                                : std::string(DEFAULT_OBJECTIVE_ROW_NAME)});
    for (const PlanRow& r : plan.rows) text += record_line({r.name, plan.model.rows[static_cast<size_t>(r.model_row)].name});
    return text + "\x1A\r\n";
}

void plan_import_write_names(const PlanImport& plan, std::string_view dos_name) {
    TextWriter out;
    out.create(dos_name);
    out.write(plan_import_names_text(plan));
    out.close();
}

namespace {

using NamePairs = std::vector<std::pair<std::string, std::string>>;

// The position of the first pair of `name`, or nullptr.
const std::pair<std::string, std::string>* pair_of(const NamePairs& list, ShownNames::Index& index,
                                                   const std::string& name) {
    // The index is rebuilt when the list's length differs from the length it was made for, so a
    // change that keeps the length is not noticed. emplace keeps the first of several equal names.
    if (index.made_for != list.size()) {
        index.first.clear();
        for (size_t k = 0; k < list.size(); ++k) index.first.emplace(list[k].first, k);
        index.made_for = list.size();
    }
    const auto it = index.first.find(name);
    return it == index.first.end() ? nullptr : &list[it->second];
}

// A name that is not in the list is shown as it stands.
std::string shown_in(const NamePairs& list, ShownNames::Index& index, const std::string& name) {
    const auto* p = pair_of(list, index, name);
    return p != nullptr ? p->second : name;
}

}  // namespace

std::string ShownNames::column(const std::string& system_name) const {
    return shown_in(columns, column_index, system_name);
}
std::string ShownNames::row(const std::string& system_name) const { return shown_in(rows, row_index, system_name); }
bool ShownNames::knows_column(const std::string& system_name) const {
    return pair_of(columns, column_index, system_name) != nullptr;
}

// Clears the names first and fills them only after a complete read, so a false return leaves them
// empty. Negative counts and any RuntimeError from the reader lead to false.
bool shown_names_from_text(std::string text, ShownNames& names) {
    names = ShownNames{};
    ShownNames got;
    try {
        ListReader in;
        in.open_text(std::move(text));
        const long n = in.read_integer();
        const long m = in.read_integer();
        got.objective_constant = in.read_double();
        if (n < 0 || m < 0) return false;
        for (long j = 0; j < n; ++j) {
            // Read in a statement of its own because the order in which function arguments are
            // evaluated is not fixed; two reads inside one call could exchange the names.
            std::string system = in.read_text();
            got.columns.emplace_back(std::move(system), in.read_text());
        }
        for (long i = 0; i < m; ++i) {
            std::string system = in.read_text();
            got.rows.emplace_back(std::move(system), in.read_text());
        }
    } catch (const RuntimeError&) {
        return false;
    }
    names = std::move(got);
    return true;
}

bool read_shown_names(std::string_view dos_name, ShownNames& names) {
    names = ShownNames{};
    try {
        if (!file_exists(dos_name)) return false;
        return shown_names_from_text(read_whole_file(dos_name), names);
    } catch (const RuntimeError&) {
        return false;
    }
}

bool read_solution_records(std::string_view text, SolutionRecords& records, std::string& reason) {
    records = SolutionRecords{};
    std::string clean(text);
    // End marks become line ends before the reader sees them, so they act as breaks between items
    // and not as data.
    for (char& c : clean)
        if (c == '\x1A') c = '\n';
    ListReader in;
    in.open_text(std::move(clean));
    SolutionRecords got;
    try {
        if (in.at_end()) {
            reason = "the data file is empty";
            return false;
        }
        const long m = in.read_integer();
        const long n = in.read_integer();
        (void)in.read_integer();
        if (m < 0 || n < 0) {
            reason = "the data file's counts are negative";
            return false;
        }
        // One place more than the count, because records number rows and columns from 1; place 0
        // stays unused. With a count of 4, index 4 is accepted and 5 is refused.
        got.rows.resize(static_cast<size_t>(m) + 1);
        got.columns.resize(static_cast<size_t>(n) + 1);
        bool any = false;
        while (!in.at_end()) {
            const long kind = in.read_integer();
            const long index = in.read_integer();
            const float a = in.read_single();
            const float b = in.read_single();
            // A record of another kind is passed over, its four items already consumed so that the
            // next one starts in the right place. If a row or column is given twice, the later
            // record replaces the earlier.
            if (kind == SOLUTION_COLUMN || kind == SOLUTION_ROW) {
                const size_t limit = kind == SOLUTION_COLUMN ? got.columns.size() : got.rows.size();
                if (index < 1 || static_cast<size_t>(index) >= limit) {
                    reason = "a solution record names " + std::string(kind == SOLUTION_COLUMN ? "column " : "row ") +
                             std::to_string(index) + ", beyond the model";
                    return false;
                }
                if (kind == SOLUTION_COLUMN) got.columns[static_cast<size_t>(index)] = {true, a, b};
                else got.rows[static_cast<size_t>(index)] = {true, a, b};
                any = true;
            }
        }
        if (!any) {
            reason = "the data file holds no solution records";
            return false;
        }
    } catch (const RuntimeError& e) {
        reason = "the data file cannot be read (run-time error " + std::to_string(e.number) + ")";
        return false;
    }
    records = std::move(got);
    return true;
}

// Works back through the substitutions: system values by name, then model columns, then duals of
// rows held as bounds, and last activities and slacks from the model's own coefficients. It needs
// the very plan the run was made from. On false, solution is left empty.
bool plan_import_map_solution(const PlanImport& plan, const RunState& after, const SolutionRecords& records,
                              ModelSolution& solution, std::string& reason) {
    solution = ModelSolution{};
    std::unordered_map<std::string, int> column_of, row_of;
    for (size_t k = 0; k < plan.columns.size(); ++k) column_of.emplace(plan.columns[k].key_name, static_cast<int>(k));
    for (size_t i = 0; i < plan.rows.size(); ++i) row_of.emplace(plan.rows[i].name, static_cast<int>(i));
    const size_t n = plan.columns.size();
    if (after.col_count != static_cast<int16_t>(n) || after.row_count != static_cast<int16_t>(plan.rows.size() + 1)) {
        reason = "the run record's counts are not those of the imported model";
        return false;
    }
    // Per plan column: its value, reduced cost and status (1, 2, 3) in the system.
    std::vector<double> y(n, 0), d(n, 0);
    std::vector<int> status(n, 1);
    for (int16_t j = 1; j <= after.col_count; ++j) {
        // Matched by name and not by position, since the order in the run record need not be that
        // of the plan.
        const auto it = column_of.find(after.name_table[static_cast<size_t>(j)]);
        if (it == column_of.end()) {
            reason = "column " + after.name_table[static_cast<size_t>(j)] + " of the run record is not in the model";
            return false;
        }
        const auto& rec = static_cast<size_t>(j) < records.columns.size() ? records.columns[static_cast<size_t>(j)]
                                                                          : SolutionRecords::Column{};
        const size_t k = static_cast<size_t>(it->second);
        y[k] = rec.value;
        status[k] = after.code_table[static_cast<size_t>(after.basis_base + j)];
        // The record holds the cost row's entry: the reduced cost of the
        // minimized objective (the maximized one negated), measured down from
        // the upper bound when the column stands there. The objective's own
        // reduced cost is that with both turns undone.
        const double sense = plan.maximize ? -1.0 : 1.0;
        const double direction = status[k] == COLUMN_AT_UPPER ? -1.0 : 1.0;
        d[k] = sense * direction * static_cast<double>(rec.reduced_cost);
    }
    std::vector<double> row_dual(plan.rows.size(), 0);
    for (int16_t i = 1; i <= after.row_count; ++i) {
        const std::string& name = after.name_table[static_cast<size_t>(after.name_top - i)];
        if (name == plan.objective_name) continue;
        const auto it = row_of.find(name);
        if (it == row_of.end()) {
            reason = "row " + name + " of the run record is not in the model";
            return false;
        }
        // A row without a record keeps a dual of 0.
        if (static_cast<size_t>(i) < records.rows.size() && records.rows[static_cast<size_t>(i)].given)
            row_dual[static_cast<size_t>(it->second)] = records.rows[static_cast<size_t>(i)].dual;
    }
    const MpsModel& model = plan.model;
    solution.columns.assign(model.columns.size(), {});
    std::vector<int> positive_part(model.columns.size(), -1);
    for (size_t k = 0; k < n; ++k) {
        const PlanColumn& c = plan.columns[k];
        ColumnResult& r = solution.columns[static_cast<size_t>(c.model_column)];
        switch (c.part) {
            case ColumnPart::plain:
            case ColumnPart::shifted:
            case ColumnPart::mirrored:
                // The same formula serves all three parts: with x = 8 - y and y = 3 the value is
                // 5. The reduced cost takes the sign too, because a rise in y is then a fall in x.
                r.value = c.offset + c.sign * y[k];
                r.reduced_cost = c.sign * d[k];
                // A mirrored column has its ends exchanged: y at its lower bound 0 means x at its
                // upper bound. Comparing "y at upper" with "sign is positive" covers both
                // directions in one test.
                r.status = status[k] == 2 ? ColumnStatus::basic
                           : (status[k] == 3) == (c.sign > 0) ? ColumnStatus::at_upper
                                                              : ColumnStatus::at_lower;
                break;
            case ColumnPart::positive:
                r.value = y[k];
                r.reduced_cost = d[k];
                r.status = status[k] == 2 ? ColumnStatus::basic : ColumnStatus::free;
                positive_part[static_cast<size_t>(c.model_column)] = static_cast<int>(k);
                break;
            case ColumnPart::negative:
                // Completes the value begun by the positive half: halves of 0 and 4 give -4. The
                // negative half supplies the reduced cost, sign turned, when it is basic, or when
                // it is nonzero while the other half is not basic.
                r.value -= y[k];
                if (status[k] == 2 || (y[k] != 0 && r.status != ColumnStatus::basic)) {
                    r.reduced_cost = -d[k];
                    if (status[k] == 2) r.status = ColumnStatus::basic;
                }
                break;
        }
    }
    // Rows held as bounds: the reduced cost of their column is their dual
    // when the column stands at the bound the row gave it.
    std::vector<double> bound_dual(model.rows.size(), 0);
    for (const BoundRow& b : plan.bound_rows) {
        const size_t k = static_cast<size_t>(b.column);
        const PlanColumn& c = plan.columns[k];
        // The last condition covers a column whose bounds coincide. With 2x <= 0 and a lower bound
        // of 0, the status may say "at lower" although the row set the upper bound, and the row
        // still counts as binding.
        const bool at_row_bound = (status[k] == 1 && b.sets_lower) || (status[k] == 3 && b.sets_upper) ||
                                  (status[k] != 2 && b.sets_upper && c.lower == c.upper);
        if (!at_row_bound) continue;
        // Uses the system's reduced cost d and not the model column's, because the coefficient
        // already contains the column's sign. With d = 6 and coefficient 2 the row's dual is 3.
        // The column's own reduced cost is then cleared, so that the same amount is not reported
        // twice.
        bound_dual[static_cast<size_t>(b.model_row)] = d[k] / b.coefficient;
        solution.columns[static_cast<size_t>(c.model_column)].reduced_cost = 0;
    }
    solution.rows.assign(model.rows.size(), {});
    // Activities are recomputed from the model's values and coefficients, so they need no
    // correction for shifted right-hand sides. The objective row is built from the costs and
    // leaves out the objective constant.
    for (size_t j = 0; j < model.columns.size(); ++j) {
        const double x = solution.columns[j].value;
        for (const MpsEntry& e : model.columns[j].entries) solution.rows[static_cast<size_t>(e.row)].activity += e.value * x;
        if (model.objective >= 0) solution.rows[static_cast<size_t>(model.objective)].activity += model.columns[j].cost * x;
    }
    for (size_t i = 0; i < model.rows.size(); ++i) {
        RowResult& r = solution.rows[i];
        const MpsRow& row = model.rows[i];
        const double lo = row.lower(), hi = row.upper();
        if (row.kind == MpsRowKind::free) r.slack = 0;
        else if (!std::isfinite(lo)) r.slack = hi - r.activity;
        else if (!std::isfinite(hi)) r.slack = r.activity - lo;
        else r.slack = std::min(r.activity - lo, hi - r.activity);
        const int p = plan.model_row_to_plan[i];
        if (p >= 0) r.dual = (plan.rows[static_cast<size_t>(p)].negated ? -1.0 : 1.0) * row_dual[static_cast<size_t>(p)];
        else r.dual = bound_dual[i];
    }
    // The constant holds the model's own constant and the cost of every column offset, which the
    // system's objective value does not contain.
    solution.objective = static_cast<double>(after.objective_value) + plan.objective_constant;
    return true;
}

}  // namespace vx
