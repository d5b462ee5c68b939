// The generator on Netlib models of data/netlib: steps 3 to 24 of VX-GEN's
// table in this process (sort, master plan, data records, plan files, price
// transfer, active matrix, report), each model imported as the session
// program imports it. The run record and VX.DTA are put in place before each
// run (not timed).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/runstate.h"
#include "matrix/matrix.h"
#include "models/mps_reader.h"
#include "models/plan_import.h"
#include "platform/files.h"
#include "tablegen/generator.h"
#include "tests/support/files.h"
#include "tools/install_service.h"

namespace {

using namespace vx;

// Set up on construction and removed on destruction. The VXDATA folder made here is the one the
// run record's data_path names, and VX_DRIVE_C must be set before a run opens anything on C:.
struct Drive {
    Drive() {
        dir = test::make_temp_dir("bench-gen");
        if (!install_service_drive(dir, ServiceImageOptions{})) std::abort();
        std::filesystem::create_directories(dir / "VXDATA");
        ::setenv("VX_DRIVE_C", dir.c_str(), 1);
    }
    ~Drive() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

// Carries no data. It only unwinds from inside a generator step to the catch in generate_netlib,
// so that an abort ends one benchmark and not the process.
struct Aborted {};
[[noreturn]] void throw_abort(std::string_view) { throw Aborted{}; }

PlanImport netlib(const std::string& name) {
    MpsModel mps;
    MpsError error;
    const std::string bytes = test::read_file(std::filesystem::path(VX_SOURCE_DIR) / "data/netlib" / (name + ".mps"));
    PlanImport plan;
    std::string reason;
    ImportSettings settings;
    // Same figure as run.service_capacity below; keep the two equal.
    settings.service_capacity = 1000;
    if (!mps_read_bytes(bytes, name, mps, error) || !plan_import_translate(mps, settings, plan, reason)) std::abort();
    return plan;
}

void generate_netlib(benchmark::State& state, const std::string& name) {
    // Static, so the first model called builds the drive, later ones share it, and it is removed
    // at process exit.
    static Drive drive;
    const PlanImport plan = netlib(name);
    const std::string data = plan_import_data_text(plan);
    set_generator_abort_action(throw_abort);
    for (auto _ : state) {
        state.PauseTiming();
        // The record is global and still holds the previous run's results, so each iteration
        // starts from a blank one. plan_import_to_run must come after this, or its values would be
        // wiped.
        run = RunState{};
        run.home_drive = 2;
        run.home_path = "C:\\";
        run.data_path = "C:\\VXDATA\\";
        run.screen_count = 8;
        run.service_capacity = 1000;
        run.plan_number = 1;
        run.scenario_number = 1;
        run.master_plan_name = "P0001-01";
        run.scenario_name = "P0001-01";
        run.session_mode = 1;
        run.option_bits = 4;
        run.objective_mode = 1;
        plan_import_to_run(plan, run);
        test::write_file(drive.dir / "VX.DTA", data);
        state.ResumeTiming();
        try {
            run_generator_steps("set_run_flags", "close_store");
        } catch (const Aborted&) {
            state.SkipWithError("the generator aborted");
        }
        state.PauseTiming();
        // Untimed clean-up, so that the next iteration does not start with this one's store,
        // generator state or open files.
        matrix_close();
        reset_generator_run();
        close_all_files();
        state.ResumeTiming();
    }
    // The record is reset at the start of an iteration, not at its end, so the last run's counts
    // are still here.
    state.counters["rows"] = run.row_count;
    state.counters["columns"] = run.col_count;
}

}  // namespace

// The string is also the file name: afiro reads data/netlib/afiro.mps.
BENCHMARK_CAPTURE(generate_netlib, afiro, std::string("afiro"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generate_netlib, sc105, std::string("sc105"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generate_netlib, share2b, std::string("share2b"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generate_netlib, boeing2, std::string("boeing2"))->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
