#include "models/plan_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "common/listfile.h"
#include "common/numforms.h"
#include "models/plan_refine.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace vx {

namespace {

// The generator's tolerance of model data (a single); no bound is
// PLUS_INFINITY (common/start_constants.h). A model value of magnitude
// 1E+38 or more (the exact decimal, a little above PLUS_INFINITY widened)
// is beyond the system's numbers.
constexpr float DATA_SMALL = 1E-08f;
constexpr double BEYOND_SINGLE = 1E+38;
// The optimizer's SMALL as a double, the zero threshold of the matrix store
// (an element at or below it is no element for a walk or a read), epsilon
// (the range a fixed column is solved with) and the store's entry bound.
constexpr double OPTIMIZER_SMALL = 1E-08;
constexpr double STORE_ZERO = 1E-30;
constexpr double FIXED_RANGE = 1.192093E-07f;
constexpr long long STORE_ENTRY_LIMIT = 32767;
// The text in which a row name's first seven characters must not occur
// (the price transfer's rows), and the prefixes of the demand flag.
constexpr std::string_view PRICE_TRANSFER_TEXT = "demand#apply$#";
constexpr std::string_view DEMAND_PREFIX = "demand";
constexpr std::string_view SUPPLY_PREFIX = "supply";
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

bool reserved_row_name(const std::string& name, const std::string& objective_name) {
    if (name == objective_name) return true;
    if (name.compare(0, DEMAND_PREFIX.size(), DEMAND_PREFIX) == 0) return true;
    if (name.compare(0, SUPPLY_PREFIX.size(), SUPPLY_PREFIX) == 0) return true;
    return PRICE_TRANSFER_TEXT.find(std::string_view(name).substr(0, 7)) != std::string_view::npos;
}

std::string label_for(bool maximize, const std::string& label) {
    std::string name = label.size() > LABEL_PREFIX_LENGTH ? label.substr(LABEL_PREFIX_LENGTH) : std::string();
    return std::string(maximize ? MAX_PREFIX : MIN_PREFIX) + name;
}

bool beyond_single(double v) { return std::isfinite(v) && std::fabs(v) >= BEYOND_SINGLE; }

// The single the generator reads from a record's double item: the value's
// 16-digit text rounded once to a single, as the list reader rounds it. A
// value beyond the system's numbers (refused by the size check) is only cast.
// A plan holds few distinct values, each read many times: the last single
// read for a value is kept in a slot chosen by its bits.
float as_generator_reads(double v) {
    if (!std::isfinite(v) || std::fabs(v) >= BEYOND_SINGLE) return static_cast<float>(v);
    struct ReadBefore {
        uint64_t bits = 0;
        float single = 0;
        bool used = false;
    };
    constexpr int SLOT_BITS = 10;
    static std::array<ReadBefore, size_t{1} << SLOT_BITS> read_before;
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    ReadBefore& slot = read_before[((bits ^ (bits >> 32)) * 0x9E3779B97F4A7C15ull) >> (64 - SLOT_BITS)];
    if (slot.used && slot.bits == bits) return slot.single;
    ListReader in;
    in.open_text(plain_number_text(v, NumberKind::double_precision));
    const float single = in.read_single();
    slot = {bits, single, true};
    return single;
}

// A value the generator stores as an element that walks and reads see.
bool stored_value(double v) { return std::fabs(static_cast<double>(as_generator_reads(v))) > STORE_ZERO; }

std::string counts_text(size_t rows, size_t columns) {
    return std::to_string(rows) + " rows with the objective and " + std::to_string(columns) + " columns";
}

void translate_columns(const MpsModel& model, PlanImport& plan) {
    for (size_t j = 0; j < model.columns.size(); ++j) {
        const MpsColumn& c = model.columns[j];
        auto add = [&](ColumnPart part, double offset, double sign, double lower, double upper) {
            PlanColumn pc;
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
            add(ColumnPart::positive, 0, 1, 0, MPS_INFINITY);
            add(ColumnPart::negative, 0, -1, 0, MPS_INFINITY);
        }
    }
}

// The rows with the columns' substitutions, before singletons and names.
void translate_rows(const MpsModel& model, PlanImport& plan) {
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
                // An entry that the store keeps as no element (at or below
                // its zero threshold as a single) is not written: a row's
                // elements are then those the generator counts.
                if (stored_value(e.value * pc.sign)) entries[static_cast<size_t>(e.row)].push_back({k, e.value * pc.sign});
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
        if (!r.ranged || (r.kind == MpsRowKind::equal && r.range == 0)) {
            pr.sense = r.kind == MpsRowKind::less ? ROW_LE : r.kind == MpsRowKind::greater ? ROW_GE : ROW_EQ;
            pr.lower = pr.upper = r.kind == MpsRowKind::less ? hi : lo;
        } else if (lo == hi) {
            pr.sense = ROW_EQ;
            pr.lower = pr.upper = lo;
        } else {
            pr.sense = ROW_RANGE;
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
// column no value. Of several such rows on one column, the bound row of the
// column's lower (upper) bound is the last one that raised (lowered) it.
bool take_out_singletons(PlanImport& plan, std::string& reason, std::vector<ImportViolation>& violated) {
    std::vector<PlanRow> kept;
    std::vector<int> lower_row(plan.columns.size(), -1), upper_row(plan.columns.size(), -1);
    for (PlanRow& r : plan.rows) {
        if (r.entries.size() != 1 || std::fabs(as_generator_reads(r.upper)) > DATA_SMALL) {
            kept.push_back(std::move(r));
            continue;
        }
        const PlanEntry e = r.entries[0];
        PlanColumn& c = plan.columns[static_cast<size_t>(e.column)];
        double act_lo = r.sense == ROW_LE ? -MPS_INFINITY : r.lower;
        double act_hi = r.sense == ROW_GE ? MPS_INFINITY : r.upper;
        double lo = e.value > 0 ? act_lo / e.value : act_hi / e.value;
        double hi = e.value > 0 ? act_hi / e.value : act_lo / e.value;
        BoundRow b;
        b.model_row = r.model_row;
        b.column = e.column;
        b.coefficient = e.value;
        const int own = static_cast<int>(plan.bound_rows.size());
        const size_t k = static_cast<size_t>(e.column);
        if (lo > c.lower) {
            c.lower = lo;
            b.sets_lower = true;
            if (lower_row[k] >= 0) plan.bound_rows[static_cast<size_t>(lower_row[k])].sets_lower = false;
            lower_row[k] = own;
        }
        if (hi < c.upper) {
            c.upper = hi;
            b.sets_upper = true;
            if (upper_row[k] >= 0) plan.bound_rows[static_cast<size_t>(upper_row[k])].sets_upper = false;
            upper_row[k] = own;
        }
        if (c.lower > c.upper + DATA_SMALL) {
            const std::string& row = plan.model.rows[static_cast<size_t>(r.model_row)].name;
            reason = "row " + row + " leaves column " + plan.model.columns[static_cast<size_t>(c.model_column)].name +
                     " no value: the model is infeasible";
            // With the column as near the row as its other bounds let it,
            // the row misses its limit by the gap times its entry.
            violated.push_back({true, row, (c.lower - c.upper) * std::fabs(e.value)});
            return false;
        }
        if (c.lower > c.upper) c.upper = c.lower;
        plan.notes.push_back("row " + r.name + " has one entry and no right-hand side: it is held as a bound of column " +
                             plan.model.columns[static_cast<size_t>(c.model_column)].name);
        plan.bound_rows.push_back(b);
    }
    plan.rows = std::move(kept);
    return true;
}

// Whether the system's records hold a row name as it is: at most
// MPS_NAME_WIDTH characters (the swap file's name field), and no '"' (the
// list form's quote).
bool held_as_it_is(const std::string& name) { return name.size() <= MPS_NAME_WIDTH && name.find('"') == std::string::npos; }

// The name the system's records hold for a model row name they cannot: each
// '"' as '\'', cut where longer, with '~' and a number where that meets
// another name.
std::string held_name(const std::string& name, const std::unordered_set<std::string>& used) {
    std::string base = name;
    std::replace(base.begin(), base.end(), '"', '\'');
    if (base.size() <= MPS_NAME_WIDTH && used.count(base) == 0) return base;
    for (int k = 1;; ++k) {
        const std::string tail = "~" + std::to_string(k);
        std::string candidate = base.substr(0, std::min(base.size(), MPS_NAME_WIDTH - tail.size())) + tail;
        if (used.count(candidate) == 0) return candidate;
    }
}

void rename_rows(PlanImport& plan) {
    std::unordered_set<std::string> used{plan.objective_name};
    for (const PlanRow& r : plan.rows) used.insert(r.name);
    for (PlanRow& r : plan.rows) {
        if (!held_as_it_is(r.name)) {
            const std::string name = held_name(r.name, used);
            plan.notes.push_back("row " + r.name + " has a name longer than the system's records hold, or a quote: it is " +
                                 name + " in the system");
            used.insert(name);
            r.name = name;
        }
        if (!reserved_row_name(r.name, plan.objective_name)) continue;
        std::string name = "." + r.name;
        while ((used.count(name) != 0 || reserved_row_name(name, plan.objective_name)) && name.size() <= MPS_NAME_WIDTH)
            name = "." + name;
        for (int k = 1; name.size() > MPS_NAME_WIDTH || used.count(name) != 0; ++k) name = ".R" + std::to_string(k);
        plan.notes.push_back("row " + r.name + " has a name the generator reads in its own way: it is " + name +
                             " in the system");
        used.insert(name);
        r.name = name;
    }
}

std::string record_line(std::initializer_list<ListItem> items) { return list_record_line(items) + "\r\n"; }

// The bound record a column gets (data kinds 3 to 6), by the singles the
// generator reads: lower = upper fixes the column.
enum class BoundRecord : uint8_t { none, low, high, fix, range };

BoundRecord bound_record_kind(const PlanColumn& c) {
    const bool has_lower = c.lower > 0, has_upper = std::isfinite(c.upper);
    if (has_upper && as_generator_reads(c.lower) == as_generator_reads(c.upper)) return BoundRecord::fix;
    if (has_lower && has_upper) return BoundRecord::range;
    if (has_lower) return BoundRecord::low;
    if (has_upper) return BoundRecord::high;
    return BoundRecord::none;
}

std::string bound_record(const PlanColumn& c, long key) {
    const double k = static_cast<double>(key);
    switch (bound_record_kind(c)) {
        case BoundRecord::fix: return record_line({FLAG_SET, RECORD_COLUMN_DATA, k, KIND_FIX_LIMIT, 0.0, c.upper});
        case BoundRecord::range: return record_line({FLAG_SET, RECORD_COLUMN_DATA, k, KIND_RANGE_LIMIT, c.lower, c.upper});
        case BoundRecord::low: return record_line({FLAG_SET, RECORD_COLUMN_DATA, k, KIND_LOW_LIMIT, 0.0, c.lower});
        case BoundRecord::high: return record_line({FLAG_SET, RECORD_COLUMN_DATA, k, KIND_HIGH_LIMIT, 0.0, c.upper});
        case BoundRecord::none: break;
    }
    return {};
}

// B := 0 when B <= 1E-08, the generator's rule for limits.
float limit_value(float v) { return v <= DATA_SMALL ? 0.0f : v; }

// lo(k) and up(k) of a system column as the optimizer's Step E finds them:
// the generator's bound (default 0 and 1E+38) from the record, then Step A
// (the lower bound 0 for a tiny one beside an upper bound). Steps A and B
// change nothing else here: no imported column lacks a lower bound.
void system_bounds(const PlanColumn& c, float& lo, float& up) {
    lo = 0.0f;
    up = PLUS_INFINITY;
    switch (bound_record_kind(c)) {
        case BoundRecord::fix: lo = up = limit_value(as_generator_reads(c.upper)); break;
        case BoundRecord::range:
            lo = limit_value(as_generator_reads(c.lower));
            up = limit_value(as_generator_reads(c.upper));
            break;
        case BoundRecord::low: lo = limit_value(as_generator_reads(c.lower)); break;
        case BoundRecord::high: up = limit_value(as_generator_reads(c.upper)); break;
        case BoundRecord::none: break;
    }
    if (lo <= DATA_SMALL && up < PLUS_INFINITY) lo = 0.0f;
}

// A row's limits as the generator accumulates them from its one
// right-hand-side record (sign flag 2): lower := 0 - max(-A, -B), upper :=
// 0 - min(-A, -B), with A = B but for a range row.
void system_limits(const PlanRow& r, float& lower, float& upper) {
    const float b = as_generator_reads(r.upper);
    const float a = r.sense == ROW_RANGE ? as_generator_reads(r.lower) : b;
    lower = std::min(a, b);
    upper = std::max(a, b);
}

// "N names where the system holds 800 (the counts)".
std::string limit_text(long long needed, const std::string& what, const std::string& holder, long long held,
                       const std::string& counts) {
    return std::to_string(needed) + " " + what + " where " + holder + " holds " + std::to_string(held) + " (" + counts +
           ")";
}

// Every limit of the programs the plan passes, with the counts.
bool check_size(const PlanImport& plan, const ImportSettings& settings, std::string& reason) {
    const ImportShape s = plan_import_shape(plan);
    const std::string m = std::to_string(s.rows), n = std::to_string(s.columns), N = std::to_string(s.all_columns);
    std::string counts = counts_text(static_cast<size_t>(s.rows), static_cast<size_t>(s.columns)) + " after its translation";
    if (s.slacks + s.artificials > 0)
        counts += ", and the optimizer's " + std::to_string(s.slacks) + " slack and " + std::to_string(s.artificials) +
                  " artificial columns";
    const long long capacity = static_cast<long long>(settings.service_capacity) * 1000;
    std::vector<std::string> passed;
    if (s.names > NAME_LIMIT) passed.push_back(limit_text(s.names, "names", "the system", NAME_LIMIT, counts));
    if (s.codes > CODE_LIMIT)
        passed.push_back(limit_text(s.codes, "codes", "the code table", CODE_LIMIT,
                                    "n + m + N = " + n + " + " + m + " + " + N + ": the row and column types and the basis list"));
    if (s.values > VALUE_LIMIT)
        passed.push_back(limit_text(s.values, "values", "the value table", VALUE_LIMIT,
                                    "2m + 2N = 2 x " + m + " + 2 x " + N + ": the row limits and column bounds"));
    if (s.all_columns + 2 > s.column_capacity)
        passed.push_back(limit_text(s.all_columns + 2, "store columns", "the matrix store", s.column_capacity, "N + 2"));
    if (s.cells > capacity)
        passed.push_back(limit_text(s.cells, "cells", "the installation", capacity,
                                    counts_text(static_cast<size_t>(s.rows), static_cast<size_t>(s.columns))));
    if (s.entries > STORE_ENTRY_LIMIT)
        passed.push_back(limit_text(s.entries, "entries", "the matrix store", STORE_ENTRY_LIMIT,
                                    "the starting tableau: " + std::to_string(s.generated_entries) +
                                        " coefficients, then the right-hand sides, the slack and the artificial columns"));
    if (passed.empty()) return true;
    reason = "the model is too large for the system: it needs ";
    for (size_t k = 0; k < passed.size(); ++k) reason += (k == 0 ? "" : "; ") + passed[k];
    return false;
}

// Values a single cannot hold as a number of the system (1E+38 is its infinity).
bool check_values(const PlanImport& plan, std::string& reason) {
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

// A plan without a tableau has its plain optimum, or none: a row whose
// limits exclude the activity the columns' bounds leave it (0 in the
// system), judged in the model's own numbers as every plan is.
bool plain_optimum_exists(const PlanImport& plan, std::string& reason, std::vector<ImportViolation>& violated) {
    ModelSolution solution;
    plan_import_solve_without_tableau(plan, solution);
    for (const ModelShortfall& s : model_shortfalls(plan.model, solution)) {
        if (!s.is_row) continue;
        if (violated.empty())
            reason = "row " + s.name + " has no coefficient" +
                     (plan.columns.empty() ? std::string(" (the model has no columns)") : std::string()) +
                     " and its limits exclude its activity 0: the model is infeasible";
        violated.push_back({true, s.name, s.amount});
    }
    return violated.empty();
}

}  // namespace

ImportShape plan_import_shape(const PlanImport& plan) {
    ImportShape s;
    const size_t n = plan.columns.size();
    s.rows = static_cast<int>(plan.rows.size() + 1);
    s.columns = static_cast<int>(n);
    std::vector<float> lo(n), up(n);
    for (size_t k = 0; k < n; ++k) system_bounds(plan.columns[k], lo[k], up[k]);
    // The optimizer's transformation moves a column of lower bound lo by
    // lo - w (w = epsilon for a fixed column) and puts the moved right-hand
    // side into column 0 of every row where the column's entry is above SMALL.
    auto moves_rhs = [&](size_t k, double a) {
        if (std::fabs(lo[k]) <= DATA_SMALL || std::fabs(a) <= OPTIMIZER_SMALL) return false;
        const bool fixed = up[k] != PLUS_INFINITY && std::fabs(up[k] - lo[k]) <= DATA_SMALL;
        return (static_cast<double>(lo[k]) - (fixed ? FIXED_RANGE : 0.0)) * a != 0;
    };
    long long rhs_entries = 0;
    // The objective row: its coefficients, no right-hand side of its own.
    bool objective_rhs = false;
    for (size_t k = 0; k < n; ++k) {
        if (!stored_value(plan.columns[k].cost)) continue;
        ++s.generated_entries;
        objective_rhs = objective_rhs || moves_rhs(k, as_generator_reads(plan.columns[k].cost));
    }
    if (objective_rhs) ++rhs_entries;
    // The constraint rows: Step E's decision on the shifted right-hand side.
    for (const PlanRow& r : plan.rows) {
        float lower = 0, upper = 0;
        system_limits(r, lower, upper);
        const double b = lower, range = static_cast<double>(upper) - b;
        double shifted = b;
        bool rhs = lower != 0;
        for (const PlanEntry& e : r.entries) {
            const size_t k = static_cast<size_t>(e.column);
            const double a = as_generator_reads(e.value);
            ++s.generated_entries;
            if (std::fabs(lo[k]) > DATA_SMALL) shifted -= a * static_cast<double>(lo[k]);
            rhs = rhs || moves_rhs(k, a);
        }
        if (rhs) ++rhs_entries;
        bool zero_row = b <= OPTIMIZER_SMALL && range <= OPTIMIZER_SMALL;
        int16_t sense = r.sense;
        if (sense == ROW_RANGE) {
            // solved as an equation whose slack is bounded by the range
            sense = ROW_GE;
            if (-shifted > range) zero_row = false;
        }
        bool slack = false, artificial = false;
        if (sense == ROW_LE) {
            slack = true;
            artificial = shifted < 0 || !zero_row;
        } else if (sense == ROW_EQ) {
            artificial = true;
        } else if (sense == ROW_GE) {
            slack = true;
            artificial = shifted > 0 || !zero_row;
        }
        s.slacks += slack ? 1 : 0;
        s.artificials += artificial ? 1 : 0;
    }
    // The cost row's right-hand side is the lower bound of column 1 ("#1").
    if (n > 0 && lo[0] != 0) ++rhs_entries;
    const long long m = s.rows, columns = s.columns;
    s.all_columns = s.columns + s.slacks + s.artificials;
    const long long N = s.all_columns;
    s.column_capacity = static_cast<int>(2 * m + columns + 2);
    s.names = N + m;
    s.codes = columns + m + std::max(N, m);
    s.values = 2 * m + 2 * N;
    s.cells = columns * (m + 1);
    s.entries = s.generated_entries + rhs_entries + s.slacks + 2LL * s.artificials;
    return s;
}

bool plan_import_translate(const MpsModel& model, const ImportSettings& settings, PlanImport& plan,
                           std::string& reason) {
    ImportOutcome outcome;
    return plan_import_translate(model, settings, plan, reason, outcome);
}

bool plan_import_translate(const MpsModel& model, const ImportSettings& settings, PlanImport& plan,
                           std::string& reason, ImportOutcome& outcome) {
    plan = PlanImport{};
    outcome = ImportOutcome{};
    ImportRefusal& refusal = outcome.refusal;
    PlanImport p;
    p.model = model;
    p.maximize = model.sense == MpsSense::unset ? (settings.objective_mode % 2 == 0)
                                                : model.sense == MpsSense::maximize;
    p.objective_name = label_for(p.maximize, settings.objective_label);
    p.objective_constant = model.objective_constant;
    for (const MpsColumn& c : model.columns) {
        if (c.lower > c.upper) {
            reason = "column " + c.name + " has a lower bound above its upper bound";
            refusal = ImportRefusal::bad_model;
            return false;
        }
        if (c.integer) {
            p.notes.push_back("column " + c.name + " is integer: the system solves the model without that demand");
        }
    }
    translate_columns(model, p);
    translate_rows(model, p);
    if (!take_out_singletons(p, reason, outcome.violated)) {
        refusal = ImportRefusal::infeasible;
        return false;
    }
    rename_rows(p);
    p.model_row_to_plan.assign(model.rows.size(), -1);
    for (size_t i = 0; i < p.rows.size(); ++i) p.model_row_to_plan[static_cast<size_t>(p.rows[i].model_row)] = static_cast<int>(i);
    if (!check_size(p, settings, reason) || !check_values(p, reason)) {
        refusal = ImportRefusal::too_large;
        return false;
    }
    if (plan_import_has_no_tableau(p) && !plain_optimum_exists(p, reason, outcome.violated)) {
        refusal = ImportRefusal::infeasible;
        return false;
    }
    plan = std::move(p);
    return true;
}

void plan_import_to_run(const PlanImport& plan, RunState& state) {
    const int16_t m = static_cast<int16_t>(plan.rows.size() + 1);
    const int16_t n = static_cast<int16_t>(plan.columns.size());
    state.name_capacity = NAME_LIMIT;
    state.name_top = NAME_LIMIT + 1;
    for (size_t k = 1; k < state.name_table.size(); ++k) state.name_table[k].clear();
    if (state.name_table[0].empty()) state.name_table[0] = "..none..";
    for (int16_t j = 1; j <= n; ++j) column_name(state, j) = plan.columns[static_cast<size_t>(j - 1)].key_name;
    // Row 1 is the objective, rows 2.. the constraints (the generator sorts them).
    row_name(state, 1) = plan.objective_name;
    for (int16_t i = 2; i <= m; ++i)
        row_name(state, i) = plan.rows[static_cast<size_t>(i - 2)].name;
    state.row_count = m;
    state.col_count = n;
    state.col_capacity = m;
    state.objective_label = plan.objective_name;
    const bool odd = state.objective_mode % 2 != 0;
    if (odd == plan.maximize) state.objective_mode = static_cast<int16_t>(state.objective_mode ^ 1);
}

std::string plan_import_data_text(const PlanImport& plan) {
    std::string text;
    for (size_t k = 0; k < plan.columns.size(); ++k) {
        const PlanColumn& c = plan.columns[k];
        const long key = static_cast<long>(k + 1);
        // A cost the store keeps as no element is no price.
        if (stored_value(c.cost))
            text += record_line({FLAG_SET, RECORD_COLUMN_DATA, static_cast<double>(key), KIND_PRICE, 0.0, c.cost});
        text += bound_record(c, key);
    }
    for (const PlanRow& r : plan.rows) {
        for (const PlanEntry& e : r.entries)
            text += record_line({FLAG_SET, RECORD_ROW_ENTRY, static_cast<double>(e.column + 1), static_cast<long>(r.sense),
                                 r.name, SIGN_KEEP, 0.0, e.value});
        // The right-hand side; a row without entries still gets its type from it.
        if (r.lower != 0 || r.upper != 0 || r.entries.empty())
            text += record_line({FLAG_SET, RECORD_ROW_ENTRY, 0.0, static_cast<long>(r.sense), r.name, SIGN_NEGATE,
                                 r.sense == ROW_RANGE ? r.lower : 0.0, r.upper});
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

std::string plan_import_names_text(const PlanImport& plan) {
    std::string text = record_line({static_cast<long>(plan.columns.size()), static_cast<long>(plan.rows.size() + 1),
                                    plan.objective_constant});
    // Each name as the file holds it: a model's name may hold a quote.
    const auto pair = [](const std::string& system, const std::string& shown) {
        return record_line({shown_name_item(system), shown_name_item(shown)});
    };
    for (const PlanColumn& c : plan.columns) text += pair(c.key_name, plan_column_shown_name(plan, c));
    const MpsModel& m = plan.model;
    text += pair(plan.objective_name, m.objective >= 0 ? m.rows[static_cast<size_t>(m.objective)].name
                                                       : std::string(DEFAULT_OBJECTIVE_ROW_NAME));
    for (const PlanRow& r : plan.rows) text += pair(r.name, plan.model.rows[static_cast<size_t>(r.model_row)].name);
    return text + "\x1A\r\n";
}

void plan_import_write_names(const PlanImport& plan, std::string_view dos_name) {
    TextWriter out;
    out.create(dos_name);
    out.write(plan_import_names_text(plan));
    out.close();
}

namespace {

// The rows' activities from the columns' values, and their slacks (the
// distance to the nearest limit), in the model's terms; duals 0.
void fill_row_activities(const MpsModel& model, ModelSolution& solution) {
    solution.rows.assign(model.rows.size(), {});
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
    }
}

}  // namespace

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
        const auto it = column_of.find(column_name(after, j));
        if (it == column_of.end()) {
            reason = "column " + column_name(after, j) + " of the run record is not in the model";
            return false;
        }
        const auto& rec = static_cast<size_t>(j) < records.columns.size() ? records.columns[static_cast<size_t>(j)]
                                                                          : SolutionRecords::Column{};
        const size_t k = static_cast<size_t>(it->second);
        y[k] = rec.value;
        status[k] = column_status(after, j);
        // The record holds the cost row's entry: the reduced cost of the
        // minimized objective (the maximized one negated), measured down from
        // the upper bound when the column stands there. The objective's own
        // reduced cost is that with both turns undone.
        const double sense = plan.maximize ? -1.0 : 1.0;
        const double direction = status[k] == STATUS_AT_UPPER ? -1.0 : 1.0;
        d[k] = sense * direction * static_cast<double>(rec.reduced_cost);
    }
    std::vector<double> row_dual(plan.rows.size(), 0);
    for (int16_t i = 1; i <= after.row_count; ++i) {
        const std::string& name = row_name(after, i);
        if (name == plan.objective_name) continue;
        const auto it = row_of.find(name);
        if (it == row_of.end()) {
            reason = "row " + name + " of the run record is not in the model";
            return false;
        }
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
                r.value = c.offset + c.sign * y[k];
                r.reduced_cost = c.sign * d[k];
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
                r.value -= y[k];
                if (status[k] == 2 || (y[k] != 0 && r.status != ColumnStatus::basic)) {
                    r.reduced_cost = -d[k];
                    if (status[k] == 2) r.status = ColumnStatus::basic;
                }
                break;
        }
    }
    // Rows held as bounds: the reduced cost of their column is their dual
    // when the bound the column stands at is the one the row gave it; the
    // column is then held by the row, not by a bound of its own: it is basic
    // in the model, the row at its limit in its place. A fixed column
    // (solved with the range epsilon, so that its status says nothing)
    // stands at the bound its reduced cost pushes it to: the lower one when
    // the objective improves as the column decreases.
    std::vector<double> bound_dual(model.rows.size(), 0);
    std::vector<int> lower_row(n, -1), upper_row(n, -1);
    for (size_t q = 0; q < plan.bound_rows.size(); ++q) {
        const BoundRow& b = plan.bound_rows[q];
        if (b.sets_lower) lower_row[static_cast<size_t>(b.column)] = static_cast<int>(q);
        if (b.sets_upper) upper_row[static_cast<size_t>(b.column)] = static_cast<int>(q);
    }
    for (size_t k = 0; k < n; ++k) {
        if ((lower_row[k] < 0 && upper_row[k] < 0) || status[k] == 2) continue;
        const PlanColumn& c = plan.columns[k];
        float lo = 0, up = 0;
        system_bounds(c, lo, up);
        const bool fixed = up != PLUS_INFINITY && std::fabs(up - lo) <= DATA_SMALL;
        bool at_lower = status[k] == 1, at_upper = status[k] == 3;
        if (fixed) {
            const double toward_lower = plan.maximize ? -d[k] : d[k];
            at_lower = toward_lower > 0;
            at_upper = toward_lower < 0;
        }
        ColumnResult& r = solution.columns[static_cast<size_t>(c.model_column)];
        const int q = at_lower ? lower_row[k] : at_upper ? upper_row[k] : -1;
        if (q >= 0) {
            const BoundRow& b = plan.bound_rows[static_cast<size_t>(q)];
            bound_dual[static_cast<size_t>(b.model_row)] = d[k] / b.coefficient;
            r.reduced_cost = 0;
            r.status = ColumnStatus::basic;
        } else if (at_lower || at_upper) {
            r.status = at_upper == (c.sign > 0) ? ColumnStatus::at_upper : ColumnStatus::at_lower;
        }
    }
    fill_row_activities(model, solution);
    for (size_t i = 0; i < model.rows.size(); ++i) {
        RowResult& r = solution.rows[i];
        const int p = plan.model_row_to_plan[i];
        if (p >= 0) r.dual = (plan.rows[static_cast<size_t>(p)].negated ? -1.0 : 1.0) * row_dual[static_cast<size_t>(p)];
        else r.dual = bound_dual[i];
    }
    solution.objective = static_cast<double>(after.objective_value) + plan.objective_constant;
    return true;
}

bool plan_import_has_no_tableau(const PlanImport& plan) {
    for (const PlanRow& r : plan.rows)
        if (!r.entries.empty()) return false;
    for (const PlanColumn& c : plan.columns)
        if (stored_value(c.cost)) return false;
    return true;
}

void plan_import_solve_without_tableau(const PlanImport& plan, ModelSolution& solution) {
    solution = ModelSolution{};
    const MpsModel& model = plan.model;
    solution.columns.assign(model.columns.size(), {});
    // Every system column at its lower bound; a column's reduced cost is
    // its cost, no row pricing it.
    for (const PlanColumn& c : plan.columns) {
        ColumnResult& r = solution.columns[static_cast<size_t>(c.model_column)];
        const MpsColumn& mc = model.columns[static_cast<size_t>(c.model_column)];
        r.reduced_cost = mc.cost;
        switch (c.part) {
            case ColumnPart::plain:
            case ColumnPart::shifted:
            case ColumnPart::mirrored:
                r.value = c.offset + c.sign * c.lower;
                r.status = c.sign > 0 ? ColumnStatus::at_lower : ColumnStatus::at_upper;
                break;
            case ColumnPart::positive:
            case ColumnPart::negative:
                r.value = 0;
                r.status = ColumnStatus::free;
                break;
        }
    }
    fill_row_activities(model, solution);
    solution.objective = model.objective_constant;
    for (size_t j = 0; j < model.columns.size(); ++j) solution.objective += model.columns[j].cost * solution.columns[j].value;
}

}  // namespace vx
