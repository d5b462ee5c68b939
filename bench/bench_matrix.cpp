// Benchmarks of the matrix store: element access, the row walk, the two row
// operations and a full pivot of a 100 x 300 tableau, each with a small page
// (64 paragraphs: P = 101) and a large one (4095 paragraphs: P = 6551) and in
// both encodings (coprocessor flag 1 = IEEE, 0 = program doubles); and the same
// pivot on a plain dense array in memory as the baseline.
//
// Arguments of the store cases: {row length or 0, paragraphs, coprocessor flag}.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "matrix/matrix.h"

namespace {

constexpr int SMALL_PAGE = 64;
constexpr int LARGE_PAGE = 4095;

// Drive C: in a temporary directory, with a service image of the chosen
// working memory and coprocessor flag.
void prepare_drive(int paragraphs, int flag) {
    static const std::filesystem::path dir = [] {
        std::filesystem::path d = std::filesystem::temp_directory_path() / ("vx-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        ::setenv("VX_DRIVE_C", d.c_str(), 1);
        std::atexit([] {
            vx::matrix_close();
            std::error_code ec;
            std::filesystem::remove_all(std::getenv("VX_DRIVE_C"), ec);
        });
        return d;
    }();
    std::vector<uint8_t> image(1024, 0);
    std::memcpy(&image[3], "TulvaneS", 8);
    image[0x36] = static_cast<uint8_t>(flag);
    image[0x40] = static_cast<uint8_t>(paragraphs & 0xFF);
    image[0x41] = static_cast<uint8_t>(paragraphs >> 8);
    image[0x200] = 0xFD;
    std::ofstream(dir / "VXSVC.IMG", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    std::filesystem::remove(dir / "VX.MAT");
}

bool open_fresh(benchmark::State& state, int last_row, int last_col, int paragraphs, int flag) {
    vx::matrix_close();
    prepare_drive(paragraphs, flag);
    int16_t status = 0;
    const int16_t drive = 2;
    const int16_t r = static_cast<int16_t>(last_row);
    const int16_t c = static_cast<int16_t>(last_col);
    vx::matrix_open(drive, "C:\\VX.MAT", 1e-30, r, c, status);
    if (status != 0) state.SkipWithError("matrix_open failed");
    return status == 0;
}

void put(int r, int c, double v) { vx::matrix_put(static_cast<int16_t>(r), static_cast<int16_t>(c), v); }

// A store of 24 rows of `length` entries each (every other column up to
// 2 x length), so that the benchmarked row 12 lies amid others.
bool fill_rows(benchmark::State& state, int length, int paragraphs, int flag) {
    if (!open_fresh(state, 23, 2 * length + 1, paragraphs, flag)) return false;
    for (int r = 0; r < 24; ++r)
        for (int j = 0; j < length; ++j) put(r, 2 * j, 1.0 + r + j / 64.0);
    return true;
}

void label(benchmark::State& state) {
    state.SetLabel(std::string(state.range(1) == SMALL_PAGE ? "P=101" : "P=6551") + " " +
                   (state.range(2) == 1 ? "ieee" : "program"));
}

void BM_Get(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (!fill_rows(state, n, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)))) return;
    std::mt19937 rng(1);
    double sum = 0;
    for (auto _ : state) {
        double v = 0;
        vx::matrix_get(12, static_cast<int16_t>(rng() % (2 * n)), v);
        sum += v;
    }
    benchmark::DoNotOptimize(sum);
    label(state);
    vx::matrix_close();
}

// Puts into a row that grows from empty to `length` entries, in a random
// column order, with 40 rows of other entries behind it.
void BM_PutGrowingRow(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<int> order(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) order[j] = j;
    std::shuffle(order.begin(), order.end(), std::mt19937(2));
    for (auto _ : state) {
        state.PauseTiming();
        if (!open_fresh(state, 40, n - 1, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)))) return;
        for (int r = 1; r <= 40; ++r)
            for (int j = 0; j < n; j += 4) put(r, j, 1.0 + j);
        state.ResumeTiming();
        for (int j : order) put(0, j, 2.0 + j);
    }
    state.SetItemsProcessed(state.iterations() * n);
    label(state);
    vx::matrix_close();
}

void BM_NextWalk(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (!fill_rows(state, n, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)))) return;
    double sum = 0;
    for (auto _ : state) {
        int16_t col = -1;
        double v = 0;
        for (vx::matrix_next(12, col, v); col != -1; vx::matrix_next(12, col, v)) sum += v;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * n);
    label(state);
    vx::matrix_close();
}

void BM_UpdateRow(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (!fill_rows(state, n, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)))) return;
    const int16_t last = static_cast<int16_t>(2 * n + 1);
    double factor = 0.5;
    for (auto _ : state) {
        vx::matrix_update_row(12, 6, 0, last, factor);
        factor = -factor;  // keeps the values where they are
    }
    state.SetItemsProcessed(state.iterations() * n);
    label(state);
    vx::matrix_close();
}

void BM_DivideRange(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (!fill_rows(state, n, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)))) return;
    const int16_t last = static_cast<int16_t>(2 * n + 1);
    double divisor = 2.0;
    for (auto _ : state) {
        vx::matrix_divide_range(12, 0, last, divisor);
        divisor = 1.0 / divisor;
    }
    state.SetItemsProcessed(state.iterations() * n);
    label(state);
    vx::matrix_close();
}

// The 100 x 300 tableau, in two kinds (the first argument):
//   0 "fill-in": a fifth of its elements, a full pivot row and column, so that
//     the pivot fills in every row (about 6,300 entries become 30,000: five
//     large pages, and every row update ripples through the later ones);
//   1 "sparse": a twentieth of its elements and a full pivot column (about
//     1,600 entries become 2,800: one large page holds them all).
constexpr int TABLEAU_ROWS = 100;
constexpr int TABLEAU_COLS = 300;
constexpr int PIVOT_ROW = 37;
constexpr int PIVOT_COL = 111;

double tableau_value(int kind, int r, int c, std::mt19937& rng) {
    const unsigned one_in = kind == 0 ? 5 : 20;
    const bool full_row = kind == 0 && r == PIVOT_ROW;
    if (full_row || c == PIVOT_COL || rng() % one_in == 0) return 1.0 + (rng() % 1000) / 250.0;
    return 0.0;
}

void tableau_label(benchmark::State& state) {
    state.SetLabel(std::string(state.range(0) == 0 ? "fill-in" : "sparse") +
                   (state.range(1) == 0 ? "" : state.range(1) == SMALL_PAGE ? " P=101" : " P=6551") +
                   (state.range(1) == 0 ? "" : state.range(2) == 1 ? " ieee" : " program"));
}

// One pivot: divide the pivot row by the pivot element, then take the right
// multiple of it from every other row with an element in the pivot column.
void pivot_in_store() {
    double p = 0;
    vx::matrix_get(PIVOT_ROW, PIVOT_COL, p);
    const int16_t first = 0;
    const int16_t last = TABLEAU_COLS - 1;
    vx::matrix_divide_range(PIVOT_ROW, first, last, p);
    for (int16_t r = 0; r < TABLEAU_ROWS; ++r) {
        if (r == PIVOT_ROW) continue;
        double f = 0;
        vx::matrix_get(r, PIVOT_COL, f);
        if (f != 0) vx::matrix_update_row(r, PIVOT_ROW, first, last, f);
    }
}

void BM_PivotStore(benchmark::State& state) {
    long entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!open_fresh(state, TABLEAU_ROWS - 1, TABLEAU_COLS - 1, static_cast<int>(state.range(1)),
                        static_cast<int>(state.range(2))))
            return;
        std::mt19937 rng(3);
        for (int r = 0; r < TABLEAU_ROWS; ++r)
            for (int c = 0; c < TABLEAU_COLS; ++c) {
                const double v = tableau_value(static_cast<int>(state.range(0)), r, c, rng);
                if (v != 0) put(r, c, v);
            }
        state.ResumeTiming();
        pivot_in_store();
        state.PauseTiming();
        entries = vx::matrix_entry_count();
        vx::matrix_close();
        state.ResumeTiming();
    }
    state.counters["entries"] = static_cast<double>(entries);
    tableau_label(state);
}

void BM_PivotDense(benchmark::State& state) {
    std::vector<double> a(static_cast<size_t>(TABLEAU_ROWS) * TABLEAU_COLS);
    for (auto _ : state) {
        state.PauseTiming();
        std::mt19937 rng(3);
        for (int r = 0; r < TABLEAU_ROWS; ++r)
            for (int c = 0; c < TABLEAU_COLS; ++c) a[static_cast<size_t>(r) * TABLEAU_COLS + c] = tableau_value(static_cast<int>(state.range(0)), r, c, rng);
        state.ResumeTiming();
        double* pr = &a[static_cast<size_t>(PIVOT_ROW) * TABLEAU_COLS];
        const double p = pr[PIVOT_COL];
        for (int c = 0; c < TABLEAU_COLS; ++c) pr[c] /= p;
        for (int r = 0; r < TABLEAU_ROWS; ++r) {
            if (r == PIVOT_ROW) continue;
            double* row = &a[static_cast<size_t>(r) * TABLEAU_COLS];
            const double f = row[PIVOT_COL];
            if (f == 0) continue;
            for (int c = 0; c < TABLEAU_COLS; ++c) row[c] -= f * pr[c];
        }
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    tableau_label(state);
}

void row_cases(benchmark::internal::Benchmark* b) {
    for (int n : {10, 100, 1000})
        for (int pages : {SMALL_PAGE, LARGE_PAGE})
            for (int flag : {1, 0}) b->Args({n, pages, flag});
}

void pivot_cases(benchmark::internal::Benchmark* b) {
    for (int kind : {0, 1})
        for (int pages : {SMALL_PAGE, LARGE_PAGE})
            for (int flag : {1, 0}) b->Args({kind, pages, flag});
}

}  // namespace

BENCHMARK(BM_Get)->Apply(row_cases);
BENCHMARK(BM_PutGrowingRow)->Apply(row_cases);
BENCHMARK(BM_NextWalk)->Apply(row_cases);
BENCHMARK(BM_UpdateRow)->Apply(row_cases);
BENCHMARK(BM_DivideRange)->Apply(row_cases);
BENCHMARK(BM_PivotStore)->Apply(pivot_cases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PivotDense)->Args({0, 0, 0})->Args({1, 0, 0})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
