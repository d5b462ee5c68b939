// The solution lists the session keeps, one per scenario, and what it shows
// of them: a scenario's last list, and two scenarios side by side.
//
// data_path + scenario name + KEPT_LIST_EXTENSION (P0001-02.SOL), a list
// file of the host written when a run comes back from VX-PS4 with a
// solution (optimal, or the last plan of an infeasible run):
//
//   s, outcome, objective, iterations, n, m, kind, differs, ranges known
//                                  kind: 0 no names, 1 a model's, 2 the planner's;
//                                  differs, ranges known: 0 or 1 (listing/solution_table.h)
//   n lines: "key","name",status,value,reduced cost
//   m lines: "key","name",slack,dual
//   the 1Ah end line
//
// The numbers are those of the solution table, in the model's convention.
// A list goes with its scenario's outcome: an edit of the scenario's file,
// or a run of it that ends without a solution, removes it; an edit of the
// master plan removes every list of the plan. No file of the chain's own
// (VX.DTA, VX.SC3, the plan's list and matrix files) is changed.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/file_set.h"
#include "common/listfile.h"
#include "common/numforms.h"
#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "dispatcher/texts.h"
#include "listing/solution_list.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "screen/screen.h"
#include "services/services.h"
#include "session/session.h"

namespace vx {

namespace {

constexpr int16_t VIEW_SCREEN = 3;  // the solution screen (F3)
constexpr int16_t VIEW_TITLE_COLUMN = 16;
constexpr size_t VIEW_TITLE_WIDTH = 54;
constexpr size_t NUMBER_WIDTH = 12;
constexpr size_t LINE_WIDTH = 79;

std::string view_file_name() { return run.home_path + std::string(FILE_SESSION_VIEW); }

std::string padded(std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string number_field(double v) { return pad_cut(number_text(static_cast<float>(v)), NUMBER_WIDTH); }

// Two numbers differ beyond what a single's rounding makes of one number.
bool differ(double a, double b) {
    return std::fabs(a - b) > 1e-6 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

long flag(bool b) { return b ? 1 : 0; }

std::string scenario_head(int scenario) {
    return "scenario " + std::to_string(scenario) + " (" + short_name(scenario_data_name(scenario)) + ")";
}

std::string plan_head() {
    PlanTableEntry entry = plan_table_entry(run.plan_number);
    if (entry.name.empty()) entry = plan_own_entry();
    std::string head = "   PLAN " + std::to_string(run.plan_number) + "   " + run.plan_db_file;
    if (!entry.name.empty()) head += "   " + entry.name;
    return head;
}

void show_in_view_screen(const std::vector<std::string>& lines, const std::string& title) {
    try {
        TextWriter out;
        out.create(view_file_name());
        for (const std::string& line : lines) out.write_line(line);
        out.close();
    } catch (const RuntimeError& e) {
        session_message = view_file_name() + ": cannot be written (run-time error " + std::to_string(e.number) + ")";
        show_session();
        return;
    }
    run.screen_file[VIEW_SCREEN] = view_file_name();
    screen_load_file(VIEW_SCREEN, run.screen_file[VIEW_SCREEN]);
    run.screen_line[VIEW_SCREEN] = 1;
    screen_write_title(VIEW_SCREEN, VIEW_TITLE_COLUMN, pad_cut(title, VIEW_TITLE_WIDTH));
    select_screen(VIEW_SCREEN);
}

// A text's lines (CR LF) as a vector.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

const SolutionEntry* entry_of(const std::vector<SolutionEntry>& list, const std::string& key) {
    for (const SolutionEntry& e : list)
        if (e.key == key) return &e;
    return nullptr;
}

// The keys of both lists, the first's order first.
std::vector<const SolutionEntry*> union_of(const std::vector<SolutionEntry>& a, const std::vector<SolutionEntry>& b) {
    std::vector<const SolutionEntry*> all;
    for (const SolutionEntry& e : a) all.push_back(&e);
    for (const SolutionEntry& e : b)
        if (entry_of(a, e.key) == nullptr) all.push_back(&e);
    return all;
}

// One part of a comparison: the entries whose `what` differs, each with the
// two numbers and their difference.
void compare_part(std::vector<std::string>& lines, const std::string& title, const std::vector<SolutionEntry>& a,
                  const std::vector<SolutionEntry>& b, double SolutionEntry::*what, int s, int t) {
    std::vector<SolutionEntry> differing;
    for (const SolutionEntry* e : union_of(a, b)) {
        const SolutionEntry* x = entry_of(a, e->key);
        const SolutionEntry* y = entry_of(b, e->key);
        if (x == nullptr || y == nullptr || differ(x->*what, y->*what)) differing.push_back(*e);
    }
    lines.push_back("");
    if (differing.empty()) {
        lines.push_back("   " + title + ": " + std::string(COMPARE_NONE_DIFFER));
        return;
    }
    // "   " key " " name " " 12 " " 12 " " 12
    const FieldWidths w = field_widths(differing, 5, 12, LINE_WIDTH - 3 - 3 * (NUMBER_WIDTH + 1));
    lines.push_back("   " + padded(title, w.key + 1 + w.name) + " " +
                    padded(" scenario " + std::to_string(s), NUMBER_WIDTH) + " " +
                    padded(" scenario " + std::to_string(t), NUMBER_WIDTH) + " " + " difference");
    for (const SolutionEntry& e : differing) {
        const SolutionEntry* x = entry_of(a, e.key);
        const SolutionEntry* y = entry_of(b, e.key);
        std::string line = "   " + padded(e.key, w.key) + " " + pad_cut(e.name, w.name) + " ";
        line += (x != nullptr ? number_field(x->*what) : padded(" none", NUMBER_WIDTH)) + " ";
        line += (y != nullptr ? number_field(y->*what) : padded(" none", NUMBER_WIDTH));
        if (x != nullptr && y != nullptr) line += " " + number_field(y->*what - x->*what);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
}

}  // namespace

std::string kept_list_name(int scenario) {
    const PlanNames names = plan_names_for(run.plan_number, static_cast<int16_t>(scenario));
    return run.data_path + names.scenario_name + std::string(KEPT_LIST_EXTENSION);
}

void keep_solution_list(const KeptList& list) {
    const SolutionTable& t = list.table;
    ListWriter out;
    out.create(kept_list_name(list.result.scenario));
    const long kind = !t.names_given ? 0 : static_cast<long>(t.kind);
    out.write_record({static_cast<long>(list.result.scenario), static_cast<long>(list.result.outcome),
                      list.result.objective, static_cast<long>(list.result.iterations),
                      static_cast<long>(t.columns.size()), static_cast<long>(t.rows.size()), kind,
                      flag(t.differs_from_records), flag(t.ranges_known)});
    for (const SolutionEntry& c : t.columns)
        out.write_record({c.key, c.name, static_cast<long>(c.status), static_cast<float>(c.value),
                          static_cast<float>(c.price)});
    for (const SolutionEntry& r : t.rows)
        out.write_record({r.key, r.name, static_cast<float>(r.value), static_cast<float>(r.price)});
    out.close_complete();
}

bool read_kept_list(int scenario, KeptList& list) {
    list = KeptList{};
    const std::string name = kept_list_name(scenario);
    KeptList got;
    try {
        if (!file_exists(name)) return false;
        ListReader in;
        in.open(name);
        got.result.scenario = static_cast<int>(in.read_integer());
        const long outcome = in.read_integer();
        got.result.objective = in.read_single();
        got.result.iterations = static_cast<int>(in.read_integer());
        const long n = in.read_integer();
        const long m = in.read_integer();
        const long kind = in.read_integer();
        got.table.differs_from_records = in.read_integer() != 0;
        got.table.ranges_known = in.read_integer() != 0;
        if (got.result.scenario != scenario || n < 0 || m < 0 || kind < 0 || kind > 2) return false;
        if (outcome != static_cast<long>(Outcome::optimal) && outcome != static_cast<long>(Outcome::infeasible))
            return false;
        got.result.outcome = static_cast<Outcome>(outcome);
        got.table.names_given = kind != 0;
        got.table.kind = kind == 2 ? NamesKind::planner : NamesKind::model;
        for (long j = 0; j < n; ++j) {
            SolutionEntry e;
            e.key = in.read_text();
            e.name = in.read_text();
            e.status = static_cast<int16_t>(in.read_integer());
            e.value = in.read_single();
            e.price = in.read_single();
            got.table.columns.push_back(std::move(e));
        }
        for (long i = 0; i < m; ++i) {
            SolutionEntry e;
            e.key = in.read_text();
            e.name = in.read_text();
            e.value = in.read_single();
            e.price = in.read_single();
            got.table.rows.push_back(std::move(e));
        }
        if (!in.at_end()) return false;
    } catch (const RuntimeError&) {
        return false;  // a damaged list is no list
    }
    list = std::move(got);
    return true;
}

void drop_kept_list(int scenario) {
    // The master plan's data are every scenario's.
    const int first = scenario, last = scenario == 1 ? SCENARIO_LAST : scenario;
    try {
        for (int s = first; s <= last; ++s) delete_if_present(kept_list_name(s));
    } catch (const RuntimeError&) {
        // A list that cannot be removed stays; the screens show with it the
        // outcome it was kept with.
    }
}

std::vector<std::string> kept_list_lines(int scenario) {
    std::vector<std::string> lines;
    lines.push_back("");
    lines.push_back(plan_head());
    KeptList list;
    if (!read_kept_list(scenario, list)) {
        lines.push_back("");
        lines.push_back("   " + scenario_head(scenario) + ": " + std::string(KEPT_NONE_TEXT) + std::to_string(scenario) +
                        ")");
        return lines;
    }
    lines.push_back("   " + scenario_head(scenario) + ": its last solution list");
    std::string outcome = "   " + outcome_text(list.result.outcome);
    if (list.result.outcome == Outcome::optimal) outcome += "   objective value" + number_text(list.result.objective);
    outcome += "   iterations " + std::to_string(list.result.iterations);
    lines.push_back(outcome);
    if (master_plan_made() && !master_plan_current()) lines.push_back("   " + std::string(KEPT_STALE_TEXT));
    for (const std::string& l : split_lines(solution_table_lines(list.table))) lines.push_back(l);
    return lines;
}

std::vector<std::string> comparison_lines(int s, int t) {
    std::vector<std::string> lines;
    lines.push_back("");
    lines.push_back(plan_head());
    lines.push_back("   " + scenario_head(s) + " beside " + scenario_head(t));
    KeptList a, b;
    const bool have_a = read_kept_list(s, a), have_b = read_kept_list(t, b);
    if (!have_a || !have_b) {
        const int missing = !have_a ? s : t;
        lines.push_back("");
        lines.push_back("   " + scenario_head(missing) + ": " + std::string(KEPT_NONE_TEXT) + std::to_string(missing) +
                        ")");
        return lines;
    }
    if (master_plan_made() && !master_plan_current()) lines.push_back("   " + std::string(KEPT_STALE_TEXT));
    // label, then scenario s, scenario t and the difference, a field each
    const auto row = [&](const std::string& label, const std::string& x, const std::string& y, const std::string& d) {
        std::string line = "   " + padded(label, 22) + padded(x, NUMBER_WIDTH) + " " + padded(y, NUMBER_WIDTH) + " " + d;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    };
    lines.push_back("");
    row("", " scenario " + std::to_string(s), " scenario " + std::to_string(t), " difference");
    row("outcome", " " + outcome_text(a.result.outcome), " " + outcome_text(b.result.outcome), "");
    // An infeasible run has no plan to value.
    const bool value_a = a.result.outcome == Outcome::optimal, value_b = b.result.outcome == Outcome::optimal;
    row("objective", value_a ? number_text(a.result.objective) : " none",
        value_b ? number_text(b.result.objective) : " none",
        value_a && value_b ? number_text(b.result.objective - a.result.objective) : "");
    row("iterations", " " + std::to_string(a.result.iterations), " " + std::to_string(b.result.iterations), "");
    compare_part(lines, std::string(COMPARE_COLUMNS_TITLE), a.table.columns, b.table.columns, &SolutionEntry::value, s,
                 t);
    compare_part(lines, std::string(COMPARE_SLACKS_TITLE), a.table.rows, b.table.rows, &SolutionEntry::value, s, t);
    compare_part(lines, std::string(COMPARE_DUALS_TITLE), a.table.rows, b.table.rows, &SolutionEntry::price, s, t);
    lines.push_back("");
    lines.push_back(std::string(COMPARE_CONVENTION));
    return lines;
}

void show_kept_list(int scenario) {
    show_in_view_screen(kept_list_lines(scenario),
                        "KEPT SOLUTION List   for Scenario: " + std::to_string(scenario));
}

void show_comparison(int s, int t) {
    show_in_view_screen(comparison_lines(s, t),
                        "COMPARISON of Scenarios " + std::to_string(s) + " and " + std::to_string(t));
}

}  // namespace vx
