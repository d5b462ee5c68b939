// VX-GEN, the tableau generator: its steps and the routines they share.
//
// The run, with the routine of each step (run.cpp holds them and lists them
// in this order in generator_steps(), which VX-GEN runs from 1 to 26):
//
//   start ─1 check_start_guard, 2 start_generator_services, 3 set_run_flags,
//          4 blank_frame_line, 5 sort_names, 6 write_name_list_step,
//          7 show_pass_2, 8 set_up_plan, 9 show_counts, 10 set_demand_supply_flag,
//          11 check_matrix_size, 12 estimate_time, 13 open_report,
//          14 find_objective_row, 15 create_store, 16 load_master_matrix,
//          17 read_data_file, 18 check_data, 19 write_plan,
//          20 write_plan_matrix, 21 write_objective_and_transfer,
//          22 write_active_matrix, 23 write_report, 24 close_store,
//          25 show_report, 26 hand_over ─► VX-OPT / VX-UTL
//   any step ──generator_abort(message) / run-time error / F10──►
//          screen 4 (after warnings) ─ matrix_close ─ abort_run ─► VX-STR / VX-UTL
//
// The model lives in the run record (names, codes, values, counts); the
// matrix in the store (matrix/matrix.h), row i and column j at store row i
// and store column j. Everything else of a run is in `gen` below.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/data_keys.h"
#include "common/listfile.h"
#include "platform/files.h"

namespace vx {

// ── The program-local values of a run ─────────────────────────────────────

struct GeneratorRun {
    bool report = false;            // the report flag: VX.SC4 is written (option bit 4, or the utility menu)
    bool coefficient_set = false;   // some record stored a matrix element
    bool warnings_written = false;  // a warning went to the report
    bool store_open = false;        // the matrix store is open (closed on every path out)
    int16_t report_row_count = 0;   // active rows: m less the single-entry rows taken out
    std::string key_name;           // the last key name built from a data key (inherited when g < 0)
    std::string transfer_column;    // the transfer column of the last transfer record, "" before one
    TextWriter report_file;         // VX.SC4 while it is written
    ListWriter data_file;           // the output VX.DTA from write_plan on
    bool data_file_open = false;
    RecordFile active_matrix;       // VX.MTC from write_active_matrix to the end of the run
};
extern GeneratorRun gen;

// Resets `gen` to the values of a new run.
void reset_generator_run();

// ── The abort path ────────────────────────────────────────────────────────

// The generator's own abort: screen 4 when the message allows and warnings
// were written, the store closed, then the abort box (services). Never
// returns. Tests may put another action in its place (it must not return
// either: a test's action throws).
[[noreturn]] void generator_abort(std::string_view message);
using GeneratorAbortAction = void (*)(std::string_view message);
void set_generator_abort_action(GeneratorAbortAction action);  // nullptr: the real path

// ── Model data input (data_input.cpp) ─────────────────────────────────────

// Keys, the names built from them and the record kinds: common/data_keys.h.

// One record of VX.DTA, read and normalised.
struct DataRecord {
    int16_t flag = 0;         // 0 = remove, else set
    int16_t kind = 0;         // 4 column data, 5 transfer, 6 row entry, other: header alone
    double key = 0;           // data key
    KeySplit split{0, 0};
    std::string key_name;     // the header's key name (inherited when g < 0)
    // kind 4
    int16_t data_kind = 0;    // 1 to 9; other values: skipped
    bool skipped = false;     // a kind-4 record of an unknown data kind
    // kind 5
    int16_t transfer_kind = 0;
    double transfer_key = 0;
    KeySplit transfer_split{0, 0};
    int16_t direction = 0;
    float quantity = 0;
    // kind 6
    int16_t row_sense = 0;
    std::string row_name;
    int16_t sign_flag = 0;
    std::string column;       // "*RHS*" or the key name
    // kinds 4 and 6
    float a = 0, b = 0;       // values A and B, normalised
    float sign = 1;           // s: -1 for direction 2 or sign flag 2, else +1
};

// Reads the next record; false at the end of the file. The key name of a
// record whose group is negative is `gen.key_name`, which every record with
// a group of 0 or more sets.
bool read_data_record(ListReader& in, DataRecord& r);
// The normalisation of a kind-4 record's values (before the rule of its kind,
// a B above 1E+38 is lowered for kinds 3 to 9, and a removal sets A := 0 and
// B := 1E+38).
void normalise_column_data(DataRecord& r);

// ── Tableau generation (tableau.cpp) ──────────────────────────────────────

// Names, row types and limits, column types and bounds: the run record's
// accessors (common/runstate.h).

// text(x) of a single: the general numeric text form without its first character.
std::string single_text(float x);

// The result of the program's single-precision arithmetic on singles. `exact`
// is one operation on two singles done in double (a sum, a difference or a
// product, exact or rounded once), which rounds to the same single as the
// operation in single precision. A result beyond the program single's range
// (|v| above 1.701412E+38) is run-time error 6 (overflow), raised before the
// result is stored anywhere: no record, limit or report line holds a value
// that no program single can carry to the next program.
float single_result(double exact);

void sort_name_range(int count, std::string& (*name_at)(int));
int find_row(std::string_view name);     // 0 (and status + 1) when absent
int find_column(std::string_view name);  // 0 (and status + 1) when absent
void set_coefficient(int row, std::string_view column, float value, int16_t flag);
void apply_record(const DataRecord& r);
void apply_column_data(const DataRecord& r);
void apply_transfer(const DataRecord& r);
void apply_row_entry(const DataRecord& r);
void transfer_prices();
// True for a row whose prices the price transfer moves.
bool is_price_row(std::string_view name);
// Appends a name: aborts with the names overflow when rows and columns
// together (the column count `columns`) would pass the 800 slots.
void check_names_limit(int rows, int columns);
// n x (m + 1) above service_capacity x 1000.
bool matrix_too_large();
// col_capacity := m + col_capacity + n + 2; false (nothing changed) when the
// result passes the 16-bit range.
bool grow_column_capacity();
void write_warning(const DataRecord& r);

// ── Master plan and matrix files (plan_files.cpp) ─────────────────────────

std::string plan_list_name();           // the .ML this run writes
std::string plan_matrix_name();         // the .MT this run writes
std::string master_list_name();
std::string master_matrix_name();
std::string pending_list_name();        // the new .ML while it is written
std::string pending_matrix_name();      // the new .MT while it is written

void write_name_list();
void create_plan();
void merge_master_plan();
void load_master_matrix_file();
void write_plan_files();                // list file and the first VX.DTA records
void write_plan_matrix_file();          // the .MT; puts the pair in place
void write_objective_records();
void write_active_matrix_file();
// The presence test of the system: the file exists and is not empty (file_has_data).
bool has_data(const std::string& name);
// Whether a row has a right-hand side (one of its limits is not 0).
bool row_has_rhs(int i);
// Their records: common/plan_matrix_file.h.

// ── Tableau report (report.cpp) ───────────────────────────────────────────

void write_report_sections();
void prepare_report_screen();
// Limit texts of the report.
std::string low_text(float lo);
std::string high_text(float hi);

// ── The run (run.cpp) ─────────────────────────────────────────────────────

// Writes a text on the frame line of screen 1 at the phase column (when the
// screen library is bound).
void show_phase(std::string_view text);

void check_start_guard();            // 1
void start_generator_services();     // 2
void set_run_flags();                // 3
void blank_frame_line();             // 4
void sort_names();                   // 5
void write_name_list_step();         // 6
void show_pass_2();                  // 7
void set_up_plan();                  // 8
void show_counts();                  // 9
void set_demand_supply_flag();       // 10
void check_matrix_size();            // 11
void estimate_time();                // 12
void open_report();                  // 13
void find_objective_row();           // 14
void create_store();                 // 15
void load_master_matrix();           // 16
void read_data_file();               // 17
void check_data();                   // 18
void write_plan();                   // 19
void write_plan_matrix();            // 20
void write_objective_and_transfer(); // 21
void write_active_matrix();          // 22
void write_report();                 // 23
void close_store();                  // 24
void show_report();                  // 25
[[noreturn]] void hand_over();       // 26

// The steps above in their order, each once: step k is generator_steps()[k - 1].
// VX-GEN runs all of them; the in-process tests and the benchmarks run a
// range of them, so that a step of the program is a step of theirs too.
struct GeneratorStep {
    std::string_view name;  // the routine's name, as declared above
    void (*run)();          // the routine
};
inline constexpr int GENERATOR_STEP_COUNT = 26;
std::span<const GeneratorStep, GENERATOR_STEP_COUNT> generator_steps();
// The number (1 to 26) of the step whose routine is called `name`; a name of
// no step is a fault of the caller (std::invalid_argument).
int generator_step_number(std::string_view name);
// Runs steps `first` to `last`, both included, in order; a range that is not
// within 1 to 26, or that ends before it starts, is std::invalid_argument.
void run_generator_steps(int first, int last);
void run_generator_steps(std::string_view first, std::string_view last);

}  // namespace vx
