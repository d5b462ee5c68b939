/*
 * Runs linear models through the optimizer's steps inside the test process and gathers what they
 * leave behind. A model is installed together with the global run record, the steps work on drive
 * C: in a temporary directory, and the result is read back from run, opt and the files on that
 * drive. SetUp must come first, since it creates the drive and turns an optimizer abort into an
 * exception that the solving methods catch as data.
 */
#include "tests/optimizer/optimizer_fixture.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "common/runstate.h"
#include "matrix/matrix.h"
#include "optimizer/optimizer.h"
#include "platform/files.h"
#include "tests/support/files.h"

namespace vx::test {

namespace {

struct Aborted {
    std::string message;
};

// Throwing leaves the optimizer's step at once and unwinds to the catch here. The text is copied
// because the view may not outlive the step.
void throw_abort(std::string_view message) { throw Aborted{std::string(message)}; }

// Empty fields between separators are kept, but a trailing one is lost: "1,2," gives two items,
// not three.
std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> items;
    std::string item;
    std::istringstream in(line);
    while (std::getline(in, item, sep)) items.push_back(item);
    return items;
}

void read_records(OptimizerResult& r) {
    std::istringstream lines(r.dta);
    bool after_head = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!after_head) {
            // the generator's head ends at its first record (kind 0)
            after_head = line.starts_with("0,") || line == "\x1A";
            if (line.starts_with("0,")) continue;
            if (line == "\x1A") continue;
        }
        const std::vector<std::string> f = split(line, ',');
        // A record has a kind, a number and two values: "2,1,0.5,1.25" becomes row 1 with 0.5 and
        // 1.25. The size test comes before the conversions, which throw on text that is no number.
        if (f.size() != 4) continue;
        if (f[0] == "1") r.columns.push_back({std::stoi(f[1]), std::stof(f[2]), std::stof(f[3])});
        if (f[0] == "2") r.rows.push_back({std::stoi(f[1]), std::stof(f[2]), std::stof(f[3])});
    }
}

// The run record of drive C: and the model in place as the generator leaves it.
void put_model_in_place(const LpModel& model, const RunOptions& options, const std::string& dta_head) {
    // The record is global, so a second solve in one test would otherwise start from the first
    // one's results. The reset must precede install_model, whose entries it would wipe.
    run = RunState{};
    run.home_drive = 2;
    run.home_path = "C:\\";
    run.screen_count = 8;
    install_model(model, options, dta_head);
}

// Steps 3 to 8: through the preparation of the tableau.
void prepare_run() { run_optimizer_steps("set_fixed_values", "prepare_tableau"); }

}  // namespace

void write_optimizer_service_image(const std::filesystem::path& drive, uint8_t coprocessor_flag) {
    std::string image(1024, '\0');
    std::memcpy(&image[3], "TulvaneS", 8);
    image[0x36] = static_cast<char>(coprocessor_flag);
    image[0x40] = static_cast<char>(0xFF);
    image[0x41] = 0x0F;
    image[0x200] = static_cast<char>(0xFD);
    write_file(drive / "VXSVC.IMG", image);
}

void OptimizerFixture::SetUp() {
    dir_ = make_temp_dir("opt");
    drive_ = dir_ / "C";
    std::filesystem::create_directories(drive_);
    write_optimizer_service_image(drive_);
    ::setenv("VX_DRIVE_C", drive_.c_str(), 1);
    set_optimizer_abort_action(throw_abort);
}

// The actions are global and would outlast this test. Files are closed before their directory
// goes, and the error code keeps a failed removal from throwing.
void OptimizerFixture::TearDown() {
    set_optimizer_abort_action(nullptr);
    matrix_set_overflow_action(nullptr);
    matrix_close();
    close_all_files();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// Nothing is caught here: an abort during preparation reaches the caller as Aborted, unless the
// call is wrapped in abort_message_of.
void OptimizerFixture::prepare_model(const LpModel& model, const RunOptions& options) {
    put_model_in_place(model, options, GENERATOR_HEAD);
    prepare_run();
}

OptimizerResult OptimizerFixture::solve_model(const LpModel& model, const RunOptions& options,
                                              const std::string& dta_head) {
    OptimizerResult r;
    put_model_in_place(model, options, dta_head);
    try {
        // Steps 3 to 11, then step 12 without its screen, tone and hand-off.
        run_optimizer_steps("set_fixed_values", "close_and_delete_store");
        decide_outcome();
        r.final_message = final_message();
    } catch (const Aborted& a) {
        r.aborted = true;
        r.abort_message = a.message;
    }
    close_all_files();
    // Read after an abort too, so the result then shows the state the run had reached, with
    // final_message left unset.
    r.outcome = opt.outcome;
    r.objective_value = run.objective_value;
    r.infeasible_row_count = run.infeasible_row_count;
    r.iteration_count = run.iteration_count;
    const int n = run.col_count;
    for (int j = 1; j <= n; ++j) {
        r.column_status.push_back(run.code_table[static_cast<size_t>(run.basis_base + j)]);
        // Columns count from 1 and take two neighbouring entries each: column 3 has its lower
        // bound at base + 5 and its upper at base + 6.
        r.lower.push_back(run.value_table[static_cast<size_t>(run.col_bound_base + 2 * j - 1)]);
        r.upper.push_back(run.value_table[static_cast<size_t>(run.col_bound_base + 2 * j)]);
    }
    r.dta = read_file(drive_ / "VX.DTA");
    r.report = read_file(drive_ / "VX.SC3");
    r.store_deleted = !test::exists(drive_ / "VX.MAT");
    read_records(r);
    return r;
}

std::string OptimizerFixture::abort_message_of(const std::function<void()>& steps) {
    try {
        steps();
    } catch (const Aborted& a) {
        return a.message;
    }
    return {};
}

OptimizerResult OptimizerFixture::solve_primal(const LpModel& model, RunOptions options) {
    // Only the bit of value 2 picks the method, and the rest of the mode is kept: 3 becomes 1
    // here, and solve_dual turns 1 into 3.
    options.objective_mode = static_cast<int16_t>(options.objective_mode & ~2);
    return solve_model(model, options);
}

OptimizerResult OptimizerFixture::solve_dual(const LpModel& model, RunOptions options) {
    options.objective_mode = static_cast<int16_t>(options.objective_mode | 2);
    return solve_model(model, options);
}

}  // namespace vx::test
