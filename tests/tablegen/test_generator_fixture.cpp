// The fixture of the generator tests (tablegen_fixture.h); linked into
// test_tablegen only, as it needs GoogleTest.
#include "tests/tablegen/tablegen_fixture.h"

#include <cstdlib>

#include "common/numforms.h"
#include "matrix/matrix.h"
#include "platform/files.h"
#include "tools/install_service.h"

namespace vx::test {

namespace {

// Unwinds the stack to the catch in generate(), so an abort ends the run but not the test process.
[[noreturn]] void throw_abort(std::string_view message) { throw GeneratorAborted{std::string(message)}; }

}  // namespace

void GeneratorInProcess::SetUp() {
    ::setenv("VX_DISPLAY", "none", 1);
    ::setenv("VX_SOUND", "off", 1);
    ::setenv("VX_DRIVE_C", home().c_str(), 1);
    ServiceImageOptions options;
    ASSERT_TRUE(install_service_drive(home(), options));
    std::filesystem::create_directories(data_dir());
    set_generator_abort_action(throw_abort);
    reset_generator_run();
    set_model({});
}

void GeneratorInProcess::TearDown() {
    end_run();
    set_generator_abort_action(nullptr);
}

// Also needed after an abort, because the exception skips the remaining steps, close_store among
// them.
void GeneratorInProcess::end_run() {
    matrix_close();
    reset_generator_run();
    close_all_files();
}

// Replaces the whole run state, so a test that changes a field of run must do so after this call.
void GeneratorInProcess::set_model(const ModelNames& names, int16_t scenario) {
    run = RunState{};
    run.home_drive = 2;
    run.screen_count = 8;
    run.service_capacity = 64;
    run.fast_row_ops = 1;
    run.home_path = "C:\\";
    run.data_path = "C:\\VXDATA\\";
    run.system_path = "C:\\VXSYS\\";
    run.plan_number = 7;
    run.scenario_number = scenario;
    run.master_plan_name = "P0007-01";
    // Pads to two digits: 2 gives P0007-02, 12 gives P0007-12.
    run.scenario_name = scenario < 10 ? "P0007-0" + std::to_string(scenario) : "P0007-" + std::to_string(scenario);
    run.plan_db_file = "P0007.DBS";
    run.session_mode = 1;
    run.objective_label = " min: COST  ";
    run.objective_mode = 1;
    run.option_bits = 4;
    run.time_per_cell = 0.0001f;
    run.name_capacity = NAME_LIMIT;
    run.name_top = NAME_LIMIT + 1;
    run.name_table[0] = "..none..";
    run.row_count = static_cast<int16_t>(names.rows.size());
    run.col_count = static_cast<int16_t>(names.columns.size());
    // Rows fill the table downwards from NAME_LIMIT and columns upwards from 1, in the order
    // given: the first row takes slot NAME_LIMIT, the second NAME_LIMIT - 1. Slot 0 stays
    // "..none..".
    for (size_t i = 0; i < names.rows.size(); ++i) run.name_table[run.name_top - 1 - i] = names.rows[i];
    for (size_t j = 0; j < names.columns.size(); ++j) run.name_table[j + 1] = names.columns[j];
}

void GeneratorInProcess::write_data(const std::string& text) const { write_file(home() / "VX.DTA", text); }

// Returns the abort message, or an empty string when all steps ran. Other exceptions, such as a
// file error, pass through without end_run(), so the test has to call it.
std::string GeneratorInProcess::generate() {
    try {
        run_generator_steps("set_run_flags", "close_store");
    } catch (const GeneratorAborted& a) {
        end_run();
        return a.message;
    }
    return {};
}

// Takes its dimensions from run as generate() left it, so call it before the next set_model(). The
// caller closes the store with matrix_close().
void GeneratorInProcess::reopen_store() {
    int16_t status = 0;
    const int16_t last_row = static_cast<int16_t>(run.row_count + 1);
    matrix_open(run.home_drive, "C:\\VX.MAT", 1E-30, last_row, run.col_capacity, status);
    ASSERT_EQ(status, 0);
}

// Needs the store open, see reopen_store(); row and column count from 1.
double GeneratorInProcess::element(int row, int col) const {
    double value = 0;
    const int16_t r = static_cast<int16_t>(row), c = static_cast<int16_t>(col);
    matrix_get(r, c, value);
    return value;
}

// Each word is stored low byte first: 9999, 0, 0 gives 0F 27 00 00 00 00.
std::vector<uint8_t> words_record(int16_t a, int16_t b, int16_t c) {
    std::vector<uint8_t> rec(6);
    put_word(rec.data(), a);
    put_word(rec.data() + 2, b);
    put_word(rec.data() + 4, c);
    return rec;
}

std::vector<uint8_t> header_record(int16_t row, int16_t count, uint8_t byte4, uint8_t byte5) {
    std::vector<uint8_t> rec = words_record(row, count, 0);
    rec[4] = byte4;
    rec[5] = byte5;
    return rec;
}

// The value may have at most four bytes, as the record is six long and the column takes two.
std::vector<uint8_t> element_record(int16_t column, SingleBytes value) {
    std::vector<uint8_t> rec(6);
    put_word(rec.data(), column);
    for (size_t k = 0; k < value.size(); ++k) rec[2 + k] = value[k];
    return rec;
}

std::vector<uint8_t> records(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The last line gets its line end too.
std::string crlf(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

}  // namespace vx::test
