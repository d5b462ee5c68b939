// The optimizer's method on Netlib models of data/netlib: steps 8 to 10 of
// VX-OPT's table, from the bound normalisation to the write-back (no trace:
// step 9 writes nothing), in this process, with the store's row operations
// and element by element. The tableau is put in place as the
// generator leaves it before each solve (not timed).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/runstate.h"
#include "matrix/matrix.h"
#include "models/mps_reader.h"
#include "optimizer/optimizer.h"
#include "platform/files.h"
#include "tests/optimizer/lp_model.h"
#include "tests/optimizer/optimizer_fixture.h"
#include "tests/support/files.h"

namespace {

using namespace vx;

// Holds the temporary directory that VX_DRIVE_C names as drive C:, with the optimizer's service
// image in it; the destructor deletes it.
struct Drive {
    Drive() {
        dir = test::make_temp_dir("bench-opt");
        test::write_optimizer_service_image(dir);
        ::setenv("VX_DRIVE_C", dir.c_str(), 1);
    }
    ~Drive() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

// A failed read or conversion ends the process; constant is filled by the conversion but not
// handed on.
test::LpModel netlib(const std::string& name) {
    MpsModel mps;
    MpsError error;
    test::LpModel model;
    double constant = 0;
    const std::string bytes = test::read_file(std::filesystem::path(VX_SOURCE_DIR) / "data/netlib" / (name + ".mps"));
    if (!mps_read_bytes(bytes, name, mps, error) || !test::lp_model_from_mps(mps, model, constant)) std::abort();
    return model;
}

void solve_netlib(benchmark::State& state, const std::string& name, bool dual, int16_t fast) {
    static Drive drive;
    const test::LpModel model = netlib(name);
    test::RunOptions options;
    options.objective_mode = dual ? 3 : 1;
    options.fast_row_ops = fast;
    options.trace_interval = 10;
    for (auto _ : state) {
        state.PauseTiming();
        run = RunState{};
        run.home_drive = 2;
        run.home_path = "C:\\";
        run.screen_count = 8;
        test::install_model(model, options);
        run_optimizer_steps("set_fixed_values", "choose_objective");
        state.ResumeTiming();
        run_optimizer_steps("prepare_tableau", "solve");
        state.PauseTiming();
        run_optimizer_steps("close_and_delete_store", "close_and_delete_store");
        close_all_files();
        state.ResumeTiming();
    }
    state.counters["iterations"] = run.iteration_count;
}

// Registers 4 models x 2 modes x 2 row methods = 16 benchmarks, with names such as
// solve/afiro/dual/row_ops.
void register_all() {
    for (const char* name : {"afiro", "sc105", "share2b", "boeing2"}) {
        for (const bool dual : {false, true}) {
            for (const int16_t fast : {int16_t{1}, int16_t{0}}) {
                const std::string label = std::string("solve/") + name + (dual ? "/dual" : "/primal") +
                                          (fast ? "/row_ops" : "/elements");
                // Captures by copy because the lambda runs long after these loop variables are
                // gone; name points to a string literal, which lasts.
                benchmark::RegisterBenchmark(label.c_str(), [=](benchmark::State& s) { solve_netlib(s, name, dual, fast); })
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
}

// The comma expression runs register_all during static initialisation, before the main of
// BENCHMARK_MAIN looks for benchmarks to run; the 0 only gives the constant a value.
const int registered = (register_all(), 0);

}  // namespace

BENCHMARK_MAIN();
