// VX-OPT, the optimizer: its steps, its fixed values and the one record of
// the method's working state.
//
// The run, from the hand-over of VX-GEN to the hand-over to VX-PS4:
//
//   start guard -> services -> fixed values -> store -> VX.DTA -> run flags
//     -> objective choice (dialog when there is not exactly one)
//     -> preparation (bounds, implied bounds, slacks and artificials)
//     -> trace heading -> solve -> store closed, VX.MAT deleted
//     -> finish run (outcome, message) -> VX-PS4
//   any finding of the optimizer's own --optimizer_abort--> store closed,
//     abort box (services) -> VX-STR or VX-UTL
//
// The method's phases (solve.cpp, dual.cpp):
//
//   primal:  canonical form --(artificial sum > epsilon)--> phase 1
//            phase 1 --no entering column, sum < -epsilon--> infeasible
//            phase 1 --no entering column, feasible--> artificials bounded
//              by 0, artificial elimination, load phase 2 --> phase 2
//            phase 2 --no entering column--> optimal
//            either phase --no limit on the entering column--> UNBOUNDED abort
//   dual:    load phase 2 -> canonical form -> dual feasibility
//            dual feasibility --a column priced negative without an upper
//              bound--> phase-1 costs, then the primal phases above
//            otherwise artificials bounded by 0, (repair -> iteration ->
//              pivot)* --> optimal, or --a leaving row no column can enter-->
//              infeasible
//   optimal or infeasible --> write-back (writeback.cpp)
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/codes.h"
#include "common/numforms.h"
#include "common/runstate.h"
#include "matrix/matrix.h"
#include "platform/files.h"

namespace vx {

// ---------------------------------------------------------------------------
// Fixed values.

inline constexpr double PIVOT_ZERO = 1.0E-30;       // the store's zero threshold; smallest nonzero tableau entry
inline constexpr double SMALL_DOUBLE = 1.0E-08;     // SMALL held as a double
// The method's one tolerance for the rounding of double precision: a reduced
// cost or a right-hand side counts as negative only below -METHOD_TOLERANCE,
// a column entry of this magnitude or less limits no step, and a basic column
// is repaired only beyond its range by more than this.
inline constexpr double METHOD_TOLERANCE = 1.0E-9;
// The planner's data are singles, good to about seven digits: a row holds
// when it misses its limits by no more than FEASIBILITY_TOLERANCE times the
// larger of 1 and the sum of |a_ij x_j| over its entries and |limit| (what
// rounding each of its data by that relative amount can make up), a bound
// when the value misses it by no more than that times the larger of 1 and
// the bound. A model whose rows cannot hold so is infeasible.
inline constexpr double FEASIBILITY_TOLERANCE = 1.0E-06;
// What the rounding of the rows that fix a plan may add to a row's own
// allowance is taken up to this many times that allowance (check.cpp).
inline constexpr double PROPAGATION_LIMIT = 10;
// The relative rounding of a single (two units of its last place), by which
// the rows that fix a plan are taken to be rounded.
inline constexpr double ROUNDING_OF_SINGLES = 1.2E-07;
// The guard against cycling: after DEGENERATE_RUN_LIMIT steps in a row that
// leave the objective where it was (within OBJECTIVE_MOVE of its magnitude),
// both methods choose by the smallest-index rule until the objective moves
// again. A cycle of degenerate pivots then cannot go on for ever, and a run
// without such a stretch makes exactly the choices it always made.
inline constexpr int DEGENERATE_RUN_LIMIT = 50;
inline constexpr double OBJECTIVE_MOVE = 1.0E-12;
// Under the smallest-index rule a pivot is taken only on an entry of at
// least this fraction of the largest entry the step would allow.
inline constexpr double SMALLEST_INDEX_PIVOT_FLOOR = 1.0E-02;
inline constexpr int16_t COST_ROW_FIRST_COLUMN = 1;  // the cost row is updated from column 1, all others from 0
inline constexpr int16_t ITERATION_LIMIT = 32767;    // iteration_count stops here instead of wrapping
inline constexpr size_t NAME_FIELD = 13;             // a name as the screens and the lists show it

// Row types (ROW_MAXIMIZE ..) and the column status written back
// (STATUS_AT_LOWER ..): common/codes.h.
// Outcomes.
inline constexpr int16_t OUTCOME_NONE = 0, OUTCOME_INFEASIBLE = 1, OUTCOME_UNBOUNDED = 2, OUTCOME_OPTIMAL = 3;
// Methods.
inline constexpr int16_t METHOD_PRIMAL = 1, METHOD_DUAL = 2;

// ---------------------------------------------------------------------------
// The method's working state: one record for the whole run.

struct OptimizerState {
    // The problem's shape.
    int16_t m = 0;                 // row_count: equations 1..m, objective rows included
    int16_t n = 0;                 // col_count: structural columns 1..n
    int16_t cost_row = 0;          // m + 1: the row of the reduced costs
    int16_t column_count = 0;      // N = n + S + A: structural, slack, artificial columns
    int16_t slack_count = 0;       // S: slack columns n+1 .. n+S, in row order
    int16_t artificial_count = 0;  // A: artificial columns n+S+1 .. N, in row order
    int16_t pricing_limit = 0;     // N - A: artificial columns never enter the basis

    // Run flags.
    int16_t method = METHOD_PRIMAL;  // 1 = primal with bounds, 2 = dual with bounds
    int16_t raw_list_flag = 0;       // > 0: the raw-solution heading goes into VX.SC3
    int16_t foreground = 0;          // dialog colours: screen_highlight(3) AND 15
    int16_t background = 0;          //   and screen_highlight(3) / 16
    double objective_sign = 1;       // +1 for a row to maximize, -1 for a row to minimize
    std::string objective_name;      // name of objective_row

    // The method.
    int16_t phase = 1;               // 1 = minimising the artificial sum, 2 = optimising the objective
    int16_t outcome = OUTCOME_NONE;  // 0 none yet, 1 infeasible, 2 unbounded, 3 optimal
    double objective_sum = 0;        // phase 1: minus the artificial sum; phase 2: objective x objective_sign
    float shown_objective = 0;       // objective_sign x objective_sum, as the frame line shows it
    int16_t refresh_count = 0;       // iterations since the screen figures were last refreshed
    bool dual_to_primal = false;     // the dual method found no dual feasible start and went on primal
    int degenerate_run = 0;          // steps in a row that left objective_sum where it was
    bool smallest_index_rule = false;  // in force from DEGENERATE_RUN_LIMIT such steps until the objective moves

    // Iteration scratch (kept for the trace).
    int16_t entering = 0;    // s: the entering column (0: none)
    int16_t leaving = 0;     // q: the leaving column (0: none)
    int16_t pivot_row = 0;   // r: the pivot row (0: none)
    bool to_upper = false;   // the leaving column goes to its upper bound
    bool bound_flip = false; // the entering column only moves to its own upper bound
    bool reversed = false;   // the entering (free) column is negated before it enters

    // The work table: 3 x col_capacity + 2m + 1 entries.
    //   during preparation: i = 0, m + i = 0, 2m + i = artificial sign of row i,
    //     3m + i = slack sign of row i (each of +1, -1, 0)
    //   after preparation:  i = aux_column(i), m + i = slack_column(i),
    //     2m + j = basic_row(j), 2m + N + j = bound_state(j), 2m + 2N + j = reflect_sign(j)
    std::vector<int16_t> work_table;

    // Values at hand, so that no element is read twice within a step.
    std::vector<double> entering_column;  // column s in rows 1..m+1 (rows of type 1 or more, and the cost row)
    std::vector<double> rhs;              // the right-hand sides of rows 1..m, in the dual iteration
    std::vector<std::pair<int16_t, double>> row_entries;  // a row's stored entries for element-wise row operations

    // Columns 1..n fixed by their bounds and widened by epsilon for the method:
    // their stated upper bound, written back in place of the widened one.
    std::vector<uint8_t> widened;      // 1 = widened
    std::vector<float> stated_upper;   // the stated upper bound of a widened column
    std::vector<uint8_t> range_row;    // 1 = row i was a range row (its type is 4 now, its slack bounded)

    // The planner's data as the generator left them, taken before the bounds
    // are transformed: what the plan found is judged against them.
    struct PlannerRow {
        int16_t row = 0;     // the row of the tableau (type 3 or more)
        double lower = 0;    // its limits; -PLUS_INFINITY / PLUS_INFINITY: none
        double upper = 0;
        std::vector<std::pair<int16_t, double>> entries;  // a_ij, structural columns only
    };
    std::vector<PlannerRow> planner_rows;
    std::vector<std::pair<int16_t, double>> objective_entries;  // the objective row's entries c_j
    double objective_rhs = 0;        // its right-hand side: the objective is sum c_j x_j - objective_rhs
    std::vector<float> stated_lo;    // columns 1..n: the bounds before implied bounds were derived
    std::vector<float> stated_up;
    std::vector<uint8_t> derived_bound;  // 1 = column j got a bound from an equation that the planner did not state
    std::vector<int16_t> owner_row;      // auxiliary columns n+1..N: the row each belongs to
    std::vector<uint8_t> accepted_row;   // dual: rows whose shortfall lies within the tolerance, until the next pivot
    std::vector<uint8_t> passed_over;    // primal: columns whose ray costs only rounding, until the next step
    std::vector<double> kept_allowance;  // [i]: the allowance row i's shortfall was accepted by (0: none)

    // Files.
    TextWriter solution;             // VX.DTA, opened for appending
    bool solution_started = false;   // the first solution record has been written
    TextWriter report;               // VX.SC3
    bool report_open = false;        // VX.SC3 opened in this run
    bool trace_header_written = false;
};

extern OptimizerState opt;

// Column j's bounds lo(j) and up(j), row i's right-hand side b(i), in the
// optimizer's own names for the run record's accessors (common/runstate.h:
// row_name, column_name, row_type, row_upper); the basis list.
inline float& lo(int j) { return column_lower(j); }
inline float& up(int j) { return column_upper(j); }
inline float& row_rhs(int i) { return row_lower(i); }
inline int16_t& basis(int i) { return basis_list(i); }

// The regions of the work table after preparation.
inline int16_t& aux_column(int i) { return opt.work_table[static_cast<size_t>(i)]; }
inline int16_t& slack_column(int i) { return opt.work_table[static_cast<size_t>(opt.m + i)]; }
inline int16_t& basic_row(int j) { return opt.work_table[static_cast<size_t>(2 * opt.m + j)]; }
inline int16_t& bound_state(int j) { return opt.work_table[static_cast<size_t>(2 * opt.m + opt.column_count + j)]; }
inline int16_t& reflect_sign(int j) {
    return opt.work_table[static_cast<size_t>(2 * opt.m + 2 * opt.column_count + j)];
}
// The range u(j) of a column after the bound transformation, as a double.
inline double range_of(int j) { return static_cast<double>(up(j)); }
inline bool is_artificial(int j) { return j > opt.pricing_limit; }

// A name cut to 13 characters, as every screen text shows it.
inline std::string screen_name(std::string_view name) { return std::string(name.substr(0, NAME_FIELD)); }

// ---------------------------------------------------------------------------
// The steps of the main sequence (steps.cpp, load.cpp, prepare.cpp,
// solve.cpp, dual.cpp, writeback.cpp, report.cpp, finish.cpp).

bool started_by_dispatcher();        // home_drive is not 0
void end_unless_started_by_dispatcher();  // 1. not in the dispatcher's chain: back to the system
void start_optimizer_services();     // 2. operator services
void set_fixed_values();             // 3. fixed values, epsilon in the shared state
void open_matrix_store();            // 4. the store, or the INTERNAL ERROR abort
void open_solution_file();           // 5. VX.DTA for appending
void derive_run_flags();             // 6. method, raw_list_flag, colours
void choose_objective();             // 7. objective row, sign and name
void prepare_tableau();              // 8. set-up status, preparation, figures
void open_trace();                   // 9. VX.SC3 and the trace heading
void solve();                        // 10. bound transformation, method, write-back
void close_and_delete_store();       // 11. store closed, VX.MAT deleted
[[noreturn]] void finish_run();      // 12. outcome, message, hand-off to VX-PS4

// The steps above in their order, each once: step k is optimizer_steps()[k - 1].
// VX-OPT runs all of them; the in-process tests and the benchmarks run a
// range of them, so that a step of the program is a step of theirs too.
struct OptimizerStep {
    std::string_view name;  // the routine's name, as declared above
    void (*run)();          // the routine
};
inline constexpr int OPTIMIZER_STEP_COUNT = 12;
std::span<const OptimizerStep, OPTIMIZER_STEP_COUNT> optimizer_steps();
// The number (1 to 12) of the step whose routine is called `name`; a name of
// no step is a fault of the caller (std::invalid_argument).
int optimizer_step_number(std::string_view name);
// Runs steps `first` to `last`, both included, in order; a range that is not
// within 1 to 12, or that ends before it starts, is std::invalid_argument.
void run_optimizer_steps(int first, int last);
void run_optimizer_steps(std::string_view first, std::string_view last);

// The optimizer's own aborts: the store is closed, then the abort procedure.
[[noreturn]] void optimizer_abort(std::string_view message);
using OptimizerAbortAction = void (*)(std::string_view message);
// Puts another action in place of the abort procedure (the tests' action
// throws); nullptr restores abort_run.
void set_optimizer_abort_action(OptimizerAbortAction action);

// Objective choice (load.cpp).
bool objective_answer_accepted(std::string_view entry);
std::string objective_question(std::string_view name);

// Preparation (prepare.cpp).
void normalise_bounds();         // step A
void derive_implied_bounds();    // step B
void add_auxiliary_columns();    // steps C to I
void transform_bounds();         // first step of solving

// The method (solve.cpp, dual.cpp).
void canonical_form();
void price_out_basis();
void pivot(int16_t r, int16_t s, int16_t q);
void complement(int16_t k);
void read_entering_column(int16_t s);
void load_phase_2();
void run_primal();               // the primal phases from the current basis
void run_dual();                 // the dual method after the bound transformation
void write_back();               // the solution records and the shared tables
void leave_derived_bounds();     // after an optimal end: no column stays on a bound the planner did not state

// The plan judged against the planner's data (check.cpp).
void take_planner_data();        // at the start of solving, before the bounds are transformed
void record_stated_bounds();     // before implied bounds are derived
void mark_derived_bounds();      // after they are
// The value of structural column j as the plan reports it, in double
// precision: measured back from its bound, its sign restored, a widened fixed
// column inside its stated bounds.
double plan_value(int j);
std::vector<double> plan_values();   // [j], j = 1..n
// The objective's value at the reported plan: sum c_j x_j - objective_rhs.
double plan_objective(const std::vector<double>& x);
// A row or bound of the planner's data that the plan misses beyond the tolerance.
struct Shortfall {
    bool is_row = true;   // a row (index = tableau row) or a column's bound (index = column)
    int16_t index = 0;
    double amount = 0;    // how far the limit is missed, in the row's or column's own units
};
std::vector<Shortfall> plan_shortfalls(const std::vector<double>& x);
// True when the basic column of tableau row r misses its bound by `amount` or
// less relative to what it stands for (its row's magnitude for a slack or an
// artificial, its own for a structural column).
bool shortfall_within_tolerance(int16_t r, double amount);
// True when a reduced cost d of column j is no more than the rounding of the
// planner's singles in it: FEASIBILITY_TOLERANCE times the sum of |c_j| (its
// cost in the phase's objective) and |y_i a_ij| over the rows (y_i the
// rows' prices), at least 1.
bool reduced_cost_is_noise(int16_t j, double d);
// A phase 1 that ends with every row holding keeps each row's allowance:
// the plan is judged by them to the end, whatever basis judges it then.
void keep_row_allowances();
// After an optimal end: a plan that misses a row or a bound beyond the
// tolerance is no optimal plan, and the run ends in the abort that says so.
void check_plan();

// Row operations of the store, or the same arithmetic element by element
// when fast_row_ops is 0 (row_ops.cpp).
void row_subtract(int16_t target, int16_t source, int16_t first_col, int16_t last_col, double factor);
// The same source row for several targets (the pivot): its entries are taken
// once, then subtracted from each target in turn; the source row must not
// change in between.
void take_source_row(int16_t source, int16_t first_col, int16_t last_col);
void subtract_source_row(int16_t target, int16_t source, int16_t first_col, int16_t last_col, double factor);
void row_divide(int16_t row, int16_t first_col, int16_t last_col, double divisor);
void rhs_subtract(int16_t row, double value);
// An element of the tableau, inline in the loops of the pricing and the
// ratio tests, which read hundreds of them a pivot.
inline double element(int16_t row, int16_t col) {
    double value = 0;
    matrix_get(row, col, value);
    return value;
}

// The value of column j as the write-back computes it (lower bound, 0 when
// missing, plus the range when complemented, plus or minus the basic value),
// given out as a single; `basic_value(k)` gives the value of row k's basic
// column as the tableau holds it. The sum is taken in double precision: a
// column measured from a large upper bound would lose its value's last
// digits to single-precision cancellation, and its rows would no longer hold.
template <class BasicValue>
float column_value(int j, BasicValue basic_value) {
    double v = lo(j) == MINUS_INFINITY ? 0.0 : static_cast<double>(lo(j));
    if (bound_state(j) == 2) v = v + static_cast<double>(up(j));
    const int k = basic_row(j);
    if (k != 0) v = bound_state(j) == 1 ? v + basic_value(k) : v - basic_value(k);
    return narrow_to_single(v);
}
// Row i's dual value: objective_sign x sign(aux_column) x the cost-row entry,
// negated when the auxiliary column is complemented.
float dual_value(int i);
// The guard against cycling, both methods: a step (pivot or bound flip) that
// leaves objective_sum where it was counts towards DEGENERATE_RUN_LIMIT, from
// which the smallest-index rule chooses; a step that moves it ends the count
// and the rule. `objective_before` is objective_sum before the step.
void note_step(double objective_before);
void note_objective_moved();
// The iteration count, one up, never past 32767.
void count_iteration();
// The start of every simplex iteration, primal and dual alike: the check
// point, the count, and every trace_interval iterations the screen figures
// and (when tracing) the trace block.
void begin_iteration();

// Reports (report.cpp).
void show_setup_status();
void show_evaluated_column(int j);
void show_optimization_status();
void show_iteration_count();
void refresh_figures();
void write_trace_heading();
void write_trace_line(std::string_view text);
void write_trace_block();
void write_form_feed();
void write_raw_solution_heading();
void close_and_attach_report();

// Finish run (finish.cpp).
void decide_outcome();              // steps 1 to 4: outcome, figures, VX.SC3 to screen 3
std::string final_message();        // the message of the outcome
std::string final_message_line(std::string_view message);  // centred on row 1, 80 characters

}  // namespace vx
