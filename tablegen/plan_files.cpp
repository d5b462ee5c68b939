// Master plan and matrix files: the name list VX.LST, the plan list (.ML)
// and plan matrix (.MT) of the master plan or of a scenario, the output
// VX.DTA and the active matrix VX.MTC.
//
// Text files are list files (common/listfile.h); a complete one ends with
// the 1Ah line.
//
//   VX.LST   m, n / m row names / n column names / 1Ah
//   .ML      m, n, extent / m lines: name, row type, lower, upper /
//            n lines: name / for each column j = 1..extent of a type not 0:
//            j, column type, lower, upper / 1Ah
//   VX.DTA   m, n, extent / 3, i, lower, upper for each row whose upper
//            limit is above 1E-08 / 4, j, lower, upper for each typed column
//            up to the extent / with an objective row: 0, j, 0, c for each
//            objective coefficient above 1E-08, then 1Ah
//
// .MT and VX.MTC are files of 6-byte records: common/plan_matrix_file.h
// holds their layout, its reader and its writer.
//
// A plan's new .ML and .MT are written under pending names beside the old
// pair (.ML$, .MT$) and take their places only when both are complete: the
// old .ML goes first, then each new file is renamed into place, so that a
// run stopped at any moment leaves either the old pair whole, or the new
// pair whole, or no .ML at all (which the next scenario reports as a master
// plan not yet optimized) - never a list with a matrix of another run.
#include <cmath>

#include "common/codes.h"
#include "common/file_set.h"
#include "common/numforms.h"
#include "common/plan_matrix_file.h"
#include "common/runstate.h"
#include "common/start_constants.h"
#include "matrix/matrix.h"
#include "platform/files.h"
#include "screen/screen.h"
#include "services/services.h"
#include "tablegen/generator.h"
#include "tablegen/texts.h"

namespace vx {

namespace {

constexpr int16_t TYPE_FIXED = 3;  // the column type of a fixed column
constexpr long RECORD_ROW_LIMIT = 3;      // "3": a row's limits in VX.DTA
constexpr long RECORD_COLUMN_BOUNDS = 4;  // "4": a column's bounds
constexpr long RECORD_OBJECTIVE = 0;      // "0": an objective coefficient

std::string home_file(std::string_view name) { return run.home_path + std::string(name); }

std::string plan_base() {
    if (run.scenario_number == 1) return run.data_path + run.master_plan_name;
    return run.home_path + run.scenario_name;
}

// A master plan file that does not hold together is no master plan.
[[noreturn]] void master_plan_unusable() { generator_abort(MESSAGE_NOT_OPTIMIZED); }

// The pending pair takes the place of the old one.
void put_plan_files_in_place() {
    delete_if_present(plan_list_name());
    rename_file(pending_matrix_name(), plan_matrix_name());
    rename_file(pending_list_name(), plan_list_name());
}

void set_row_defaults(int i) {
    row_type(i) = ROW_NULL;
    row_lower(i) = ZERO;
    row_upper(i) = ZERO;
}

void set_column_defaults(int j) {
    column_type(j) = 0;
    column_lower(j) = ZERO;
    column_upper(j) = PLUS_INFINITY;
}

}  // namespace

std::string master_list_name() { return run.data_path + run.master_plan_name + std::string(PLAN_LIST_EXTENSION); }
std::string master_matrix_name() {
    return run.data_path + run.master_plan_name + std::string(PLAN_MATRIX_EXTENSION);
}
std::string plan_list_name() { return plan_base() + std::string(PLAN_LIST_EXTENSION); }
std::string plan_matrix_name() { return plan_base() + std::string(PLAN_MATRIX_EXTENSION); }
std::string pending_list_name() { return plan_base() + std::string(PLAN_LIST_PENDING_EXTENSION); }
std::string pending_matrix_name() { return plan_base() + std::string(PLAN_MATRIX_PENDING_EXTENSION); }

bool has_data(const std::string& name) {
    int16_t result = 1;
    file_has_data(name, result);
    return result == 0;
}

bool row_has_rhs(int i) { return std::fabs(row_lower(i)) > SMALL || std::fabs(row_upper(i)) > SMALL; }

void write_name_list() {
    ListWriter list;
    list.create(home_file(FILE_NAME_LIST));
    list.write_record({static_cast<long>(run.row_count), static_cast<long>(run.col_count)});
    for (int i = 1; i <= run.row_count; ++i) list.write_record({row_name(i)});
    for (int j = 1; j <= run.col_count; ++j) list.write_record({column_name(j)});
    list.close_complete();
}

void create_plan() {
    run.master_row_count = 0;
    run.master_col_count = 0;
    run.master_third_count = 0;
    for (int i = 1; i <= run.row_count; ++i) set_row_defaults(i);
    run.col_type_base = run.row_count;
    run.col_bound_base = static_cast<int16_t>(2 * run.row_count);
    run.basis_base = static_cast<int16_t>(run.col_count + run.row_count);
    for (int j = 1; j <= run.col_count; ++j) set_column_defaults(j);
}

void merge_master_plan() {
    // 1. The master plan must exist.
    if (!has_data(master_list_name())) generator_abort(MESSAGE_NOT_OPTIMIZED);

    // 2. Its list and the scenario's names.
    ListReader master;
    master.open(master_list_name());
    ListReader names;
    names.open(home_file(FILE_NAME_LIST));
    show_phase(STATUS_UPDATING_MASTER);

    // 3. The master plan's rows.
    const long master_rows = master.read_integer();
    const long master_cols = master.read_integer();
    const long extent = master.read_integer();
    if (master_rows < 0 || master_cols < 0 || master_rows + master_cols > NAME_LIMIT || extent < 0 ||
        extent > master_cols)
        master_plan_unusable();
    run.master_row_count = static_cast<int16_t>(master_rows);
    run.master_col_count = static_cast<int16_t>(master_cols);
    run.master_third_count = static_cast<int16_t>(extent);
    for (int k = 1; k <= run.master_row_count; ++k) {
        row_name(k) = master.read_text();
        row_type(k) = static_cast<int16_t>(master.read_integer());
        row_lower(k) = master.read_single();
        row_upper(k) = master.read_single();
    }
    run.row_count = run.master_row_count;

    // 4. The scenario's new rows follow.
    const long scenario_rows = names.read_integer();
    const long scenario_cols = names.read_integer();
    for (long k = 1; k <= scenario_rows; ++k) {
        check_point();
        const std::string name = names.read_text();
        if (find_row(name) != 0) continue;
        check_names_limit(run.row_count + 1, run.col_count);
        ++run.row_count;
        row_name(run.row_count) = name;
        set_row_defaults(run.row_count);
    }

    // 5. The master plan's columns and their bounds. Rows and columns
    // together must fit before the first column is loaded.
    run.col_type_base = run.row_count;
    run.col_bound_base = static_cast<int16_t>(2 * run.row_count);
    check_names_limit(run.row_count, run.master_col_count);
    for (int j = 1; j <= run.master_col_count; ++j) {
        column_name(j) = master.read_text();
        set_column_defaults(j);
    }
    if (extent != 0) {
        long j = 0;
        do {
            j = master.read_integer();
            const long type = master.read_integer();
            const float lower = master.read_single();
            const float upper = master.read_single();
            if (j < 1 || j > run.master_col_count) master_plan_unusable();
            column_type(static_cast<int>(j)) = static_cast<int16_t>(type);
            column_lower(static_cast<int>(j)) = lower;
            column_upper(static_cast<int>(j)) = upper;
        } while (j < extent);
    }

    // 6. The scenario's new columns follow.
    run.col_count = run.master_col_count;
    for (long k = 1; k <= scenario_cols; ++k) {
        check_point();
        const std::string name = names.read_text();
        if (find_column(name) != 0) continue;
        check_names_limit(run.row_count, run.col_count + 1);
        ++run.col_count;
        column_name(run.col_count) = name;
        set_column_defaults(run.col_count);
    }

    // 7. (Both lists were read whole when they were opened.)
    run.basis_base = static_cast<int16_t>(run.col_count + run.col_type_base);
}

void load_master_matrix_file() {
    if (!has_data(master_matrix_name())) generator_abort(MESSAGE_NOT_OPTIMIZED);
    RecordFile file;
    file.open_read(master_matrix_name(), PLAN_MATRIX_RECORD_LENGTH);
    PlanMatrixReader reader(PlanMatrixReader::from_file(file));
    for (;;) {
        check_point();
        PlanMatrixHeader header;
        if (!reader.next_header(header)) master_plan_unusable();  // no end record
        if (header.is_end()) break;
        const int16_t row = header.row;
        const int count = header.elements(PlanMatrixKind::plan);
        if (row < 1 || row > run.master_row_count || count < 0) master_plan_unusable();
        for (int e = 0; e < count; ++e) {
            PlanMatrixElement element;
            if (!reader.next_element(element)) master_plan_unusable();
            const int16_t col = element.column;
            if (col < 1 || col > run.master_col_count) master_plan_unusable();
            float value = element.value;
            if (value == PLUS_INFINITY) value = ZERO;
            const double widened = value;
            matrix_put(row, col, widened);
        }
    }
    file.close();
}

void write_plan_files() {
    ListWriter list;
    list.create(pending_list_name());
    gen.data_file.create(home_file(FILE_DATA));
    gen.data_file_open = true;

    // 1. The header.
    const long m = run.row_count, n = run.col_count, extent = run.master_third_count;
    list.write_record({m, n, extent});
    gen.data_file.write_record({m, n, extent});

    // 2. The rows.
    for (int i = 1; i <= run.row_count; ++i) {
        list.write_record({row_name(i), static_cast<long>(row_type(i)), row_lower(i), row_upper(i)});
        if (row_upper(i) > SMALL)
            gen.data_file.write_record({RECORD_ROW_LIMIT, static_cast<long>(i), row_lower(i), row_upper(i)});
    }

    // 3. The column names.
    for (int j = 1; j <= run.col_count; ++j) list.write_record({column_name(j)});

    // 4. The bounds; two bounds within 1E-08 of each other fix the column.
    for (int j = 1; j <= run.master_third_count; ++j) {
        if (column_type(j) == 0) continue;
        const float range = single_result(static_cast<double>(column_upper(j)) - static_cast<double>(column_lower(j)));
        if (std::fabs(range) <= SMALL) column_type(j) = TYPE_FIXED;
        gen.data_file.write_record({RECORD_COLUMN_BOUNDS, static_cast<long>(j), column_lower(j), column_upper(j)});
        list.write_record({static_cast<long>(j), static_cast<long>(column_type(j)), column_lower(j), column_upper(j)});
    }

    // 5.
    list.close_complete();
}

void write_plan_matrix_file() {
    delete_if_present(pending_matrix_name());
    RecordFile file;
    file.open(pending_matrix_name(), PLAN_MATRIX_RECORD_LENGTH);
    PlanMatrixWriter writer(file, PlanMatrixKind::plan);
    gen.report_row_count = run.row_count;
    for (int16_t r = 1; r <= run.row_count; ++r) {
        check_point();
        // 1. A right-hand side counts as an entry.
        int entries = row_has_rhs(r) ? 1 : 0;
        writer.begin_row();
        // 2. The elements.
        for (const auto [col, value] : matrix_row_entries(r)) {
            ++entries;
            writer.element(col, narrow_to_single(value));
        }
        // 3. No element: no header.
        if (writer.row_elements() == 0) {
            writer.skip_row();
            continue;
        }
        // 4. One element and no right-hand side: out of the optimization.
        if (entries < 2 && row_type(r) != ROW_MAXIMIZE && row_type(r) != ROW_MINIMIZE) {
            row_type(r) = ROW_NULL;
            --gen.report_row_count;
        }
        // 5. The header.
        writer.end_row(r);
    }
    writer.finish();
    file.close();
    put_plan_files_in_place();
}

void write_objective_records() {
    if (run.objective_row <= 0) return;
    const int16_t objective = run.objective_row;
    for (int16_t j = 1; j <= run.col_count; ++j) {
        double value = 0;
        matrix_get(objective, j, value);
        const float c = narrow_to_single(value);
        if (std::fabs(c) > SMALL)
            gen.data_file.write_record({RECORD_OBJECTIVE, static_cast<long>(j), RECORD_OBJECTIVE, c});
    }
    gen.data_file.close_complete();
    gen.data_file_open = false;
}

void write_active_matrix_file() {
    // Overwritten in place: records of a longer earlier file stay behind the end.
    gen.active_matrix.open(home_file(FILE_ACTIVE_MATRIX), PLAN_MATRIX_RECORD_LENGTH);
    PlanMatrixWriter writer(gen.active_matrix, PlanMatrixKind::active);
    for (int16_t r = 1; r <= run.row_count; ++r) {
        check_point();
        if (row_type(r) == ROW_NULL) continue;
        writer.begin_row();
        for (const auto [col, value] : matrix_row_entries(r)) writer.element(col, narrow_to_single(value));
        if (writer.row_elements() == 0) {
            writer.skip_row();
            continue;
        }
        writer.end_row(r);
    }
    writer.finish();
}

}  // namespace vx
