// Benchmarks of the matrix store.
//
//   BM_Pivot*      one whole pivot as the optimizer makes it: the ratio test's
//                  reads (the entering column and the right-hand side of every
//                  row), the division of the pivot row, one row update per row
//                  with an element in the pivot column (the cost row over
//                  columns 1..N), then the next pricing (every element of the
//                  cost row), on 100 x 300 and 300 x 700 tableaus; in the store
//                  in both encodings (coprocessor flag 1 = IEEE, 0 = program
//                  doubles) and on a plain dense array in memory as the baseline.
//                  The tableau is made afresh before every pivot (not timed);
//                  its fill-in (the entries a pivot adds) is part of the pivot.
//   BM_Fill        N entries put into a 300 x 700 store in row order, column
//                  order or random order.
//   BM_OpenClose   open of a file of 32,767 entries, and close of such a store.
//   BM_Get, BM_NextWalk, BM_UpdateRow, BM_DivideRange   the routines one by one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "matrix/matrix.h"

namespace {

constexpr double PIVOT_ZERO = 1e-30;

// Drive C: in a temporary directory, with a service image of the chosen
// coprocessor flag; VX.MAT removed.
void prepare_drive(int flag) {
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
    image[0x40] = 0xFF;  // 4095 paragraphs, as vx install reports
    image[0x41] = 0x0F;
    image[0x200] = 0xFD;
    std::ofstream(dir / "VXSVC.IMG", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    std::filesystem::remove(dir / "VX.MAT");
}

bool overflowed = false;
void note_overflow() { overflowed = true; }

bool open_store(benchmark::State& state, int rows, int cols, int flag, bool fresh = true) {
    vx::matrix_close();
    if (fresh) prepare_drive(flag);
    int16_t status = 0;
    const int16_t drive = 2;
    const int16_t r = static_cast<int16_t>(rows - 1);
    const int16_t c = static_cast<int16_t>(cols - 1);
    vx::matrix_open(drive, "C:\\VX.MAT", PIVOT_ZERO, r, c, status);
    vx::matrix_set_overflow_action(note_overflow);
    overflowed = false;
    if (status != 0) state.SkipWithError("matrix_open failed");
    return status == 0;
}

int16_t w(int x) { return static_cast<int16_t>(x); }
void put(int r, int c, double v) { vx::matrix_put(w(r), w(c), v); }
// A read of the store inline in its loop, as the optimizer's element reads
// are (optimizer.h) and as the dense array's are.
inline double get(int r, int c) {
    double v = 0;
    vx::matrix_get(w(r), w(c), v);
    return v;
}

const char* encoding_label(int flag) { return flag == 1 ? "ieee" : "program"; }

// ---------------------------------------------------------------- the pivot

// A tableau of R rows (rows 0..R-2 the equations, row R-1 the cost row) and C
// columns (column 0 the right-hand side): every equation has a positive
// right-hand side, the other elements are present with probability `density`,
// values 0.25 .. 4.25 of either sign. The pivot column is PIVOT_COLUMN.
struct Tableau {
    int rows = 0;
    int cols = 0;
    std::vector<double> a;  // dense, row by row; 0 = absent
    double at(int r, int c) const { return a[static_cast<size_t>(r) * cols + c]; }
};

constexpr int PIVOT_COLUMN = 7;

Tableau make_tableau(int rows, int cols, double density, unsigned seed) {
    Tableau t{rows, cols, std::vector<double>(static_cast<size_t>(rows) * cols, 0.0)};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const bool present = (c == 0 && r < rows - 1) || uniform(rng) < density;
            if (!present) continue;
            const double magnitude = 0.25 + 4.0 * uniform(rng);
            t.a[static_cast<size_t>(r) * cols + c] = (c == 0 || uniform(rng) < 0.6) ? magnitude : -magnitude;
        }
    return t;
}

int count_entries(const Tableau& t) {
    return static_cast<int>(std::count_if(t.a.begin(), t.a.end(), [](double x) { return x != 0; }));
}

// The ratio test of the pivot column over the equations: the row of the
// smallest b / a with a > 0 (the first of equal ones), -1 when none.
template <typename Get>
int ratio_test(int rows, Get element) {
    double best = 1e38;
    int r = -1;
    for (int i = 0; i < rows - 1; ++i) {
        const double a = element(i, PIVOT_COLUMN);
        if (std::fabs(a) <= PIVOT_ZERO || a < 0) continue;
        const double ratio = element(i, 0) / a;
        if (ratio < best) {
            best = ratio;
            r = i;
        }
    }
    return r;
}

// Entries of the tableau after a pivot on (r, PIVOT_COLUMN): every row with an
// element in the pivot column gains the pivot row's columns.
int entries_after_pivot(const Tableau& t) {
    const int r = ratio_test(t.rows, [&](int i, int c) { return t.at(i, c); });
    int n = count_entries(t);
    for (int i = 0; i < t.rows; ++i) {
        if (i == r || t.at(i, PIVOT_COLUMN) == 0) continue;
        for (int c = i == t.rows - 1 ? 1 : 0; c < t.cols; ++c) n += t.at(r, c) != 0 && t.at(i, c) == 0;
    }
    return n;
}

// The tableau whose pivot leaves about `target` entries (density found by
// bisection; the seed is fixed, so every run measures the same tableau).
Tableau tableau_for(int rows, int cols, int target) {
    double low = 0.0, high = 1.0;
    Tableau best;
    for (int step = 0; step < 30; ++step) {
        const double d = (low + high) / 2;
        Tableau t = make_tableau(rows, cols, d, 11);
        const int after = entries_after_pivot(t);
        if (after <= target) {
            low = d;
            best = std::move(t);
        } else {
            high = d;
        }
    }
    return best;
}

const Tableau& tableau_case(int rows, int target) {
    static std::vector<std::pair<std::pair<int, int>, Tableau>> made;
    for (const auto& [key, t] : made)
        if (key == std::make_pair(rows, target)) return t;
    made.emplace_back(std::make_pair(rows, target), tableau_for(rows, rows == 100 ? 300 : 700, target));
    return made.back().second;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Arguments: {rows (100 or 300), entries after the pivot, coprocessor flag}.
void BM_PivotStore(benchmark::State& state) {
    const Tableau& t = tableau_case(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int flag = static_cast<int>(state.range(2));
    const int m = t.rows - 1;  // the cost row
    const int last = t.cols - 1;
    int before = 0, after = 0;
    for (auto _ : state) {
        if (!open_store(state, t.rows, t.cols, flag)) return;
        for (int r = 0; r < t.rows; ++r)
            for (int c = 0; c < t.cols; ++c)
                if (t.at(r, c) != 0) put(r, c, t.at(r, c));
        before = vx::matrix_entry_count();

        const auto start = std::chrono::steady_clock::now();
        const int r = ratio_test(t.rows, get);
        const double p = get(r, PIVOT_COLUMN);
        vx::matrix_divide_range(w(r), 0, w(last), p);
        for (int i = 0; i <= m; ++i) {
            if (i == r) continue;
            const double e = get(i, PIVOT_COLUMN);
            if (std::fabs(e) > PIVOT_ZERO) vx::matrix_update_row(w(i), w(r), w(i == m ? 1 : 0), w(last), e);
        }
        double best = 0;
        int entering = 0;
        for (int j = 1; j <= last; ++j) {
            const double d = get(m, j);
            if (d < best) {
                best = d;
                entering = j;
            }
        }
        benchmark::DoNotOptimize(entering);
        state.SetIterationTime(seconds_since(start));

        after = vx::matrix_entry_count();
        if (overflowed) state.SkipWithError("the store overflowed");
        vx::matrix_close();
    }
    state.counters["entries_before"] = before;
    state.counters["entries_after"] = after;
    state.SetLabel(encoding_label(flag));
}

void BM_PivotDense(benchmark::State& state) {
    const Tableau& t = tableau_case(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int m = t.rows - 1;
    const int cols = t.cols;
    std::vector<double> a;
    for (auto _ : state) {
        a = t.a;
        const auto start = std::chrono::steady_clock::now();
        auto element = [&](int i, int c) { return a[static_cast<size_t>(i) * cols + c]; };
        const int r = ratio_test(t.rows, element);
        double* pr = &a[static_cast<size_t>(r) * cols];
        const double p = pr[PIVOT_COLUMN];
        for (int c = 0; c < cols; ++c) pr[c] /= p;
        for (int i = 0; i <= m; ++i) {
            if (i == r) continue;
            double* row = &a[static_cast<size_t>(i) * cols];
            const double e = row[PIVOT_COLUMN];
            if (std::fabs(e) <= PIVOT_ZERO) continue;
            for (int c = i == m ? 1 : 0; c < cols; ++c) row[c] -= e * pr[c];
        }
        double best = 0;
        int entering = 0;
        for (int j = 1; j < cols; ++j) {
            const double d = element(m, j);
            if (d < best) {
                best = d;
                entering = j;
            }
        }
        benchmark::DoNotOptimize(entering);
        benchmark::ClobberMemory();
        state.SetIterationTime(seconds_since(start));
    }
    state.counters["entries_before"] = count_entries(t);
    state.counters["entries_after"] = entries_after_pivot(t);
}

void pivot_store_cases(benchmark::internal::Benchmark* b) {
    for (int rows : {100, 300})
        for (int target : {5000, 15000, rows == 100 ? 30000 : 32000})
            for (int flag : {1, 0}) b->Args({rows, target, flag});
}

void pivot_dense_cases(benchmark::internal::Benchmark* b) {
    for (int rows : {100, 300})
        for (int target : {5000, 15000, rows == 100 ? 30000 : 32000}) b->Args({rows, target});
}

// ---------------------------------------------------------------- the fill

constexpr int FILL_ROWS = 300;
constexpr int FILL_COLS = 700;

// Arguments: {entries, order (0 row order, 1 column order, 2 random), flag}.
void BM_Fill(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int order = static_cast<int>(state.range(1));
    const int flag = static_cast<int>(state.range(2));
    // n distinct cells of the 300 x 700 store
    std::vector<int> cells(static_cast<size_t>(FILL_ROWS) * FILL_COLS);
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<int>(i);
    std::mt19937 rng(4);
    std::shuffle(cells.begin(), cells.end(), rng);
    cells.resize(static_cast<size_t>(n));
    if (order == 0) std::sort(cells.begin(), cells.end());
    if (order == 1)
        std::sort(cells.begin(), cells.end(), [](int x, int y) {
            return std::make_pair(x % FILL_COLS, x / FILL_COLS) < std::make_pair(y % FILL_COLS, y / FILL_COLS);
        });
    for (auto _ : state) {
        if (!open_store(state, FILL_ROWS, FILL_COLS, flag)) return;
        const auto start = std::chrono::steady_clock::now();
        for (int cell : cells) put(cell / FILL_COLS, cell % FILL_COLS, 1.0 + cell % 97);
        state.SetIterationTime(seconds_since(start));
        vx::matrix_close();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel(std::string(order == 0 ? "row order" : order == 1 ? "column order" : "random order") + " " +
                   encoding_label(flag));
}

void fill_cases(benchmark::internal::Benchmark* b) {
    for (int order : {0, 1, 2})
        for (int n : {7500, 15000, 30000})
            for (int flag : {1, 0}) b->Args({n, order, flag});
}

// ---------------------------------------------------------------- open and close

// Arguments: {0 open, 1 close; flag}. A full store: 32,767 entries of 300 x 700.
void BM_OpenClose(benchmark::State& state) {
    const bool timing_close = state.range(0) == 1;
    const int flag = static_cast<int>(state.range(1));
    if (!open_store(state, FILL_ROWS, FILL_COLS, flag)) return;
    std::mt19937 rng(6);
    int n = 0;
    while (n < 32767) {
        const int r = static_cast<int>(rng() % FILL_ROWS);
        const int c = static_cast<int>(rng() % FILL_COLS);
        if (get(r, c) != 0) continue;
        put(r, c, 1.0 + (rng() % 1000) / 8.0);
        ++n;
    }
    vx::matrix_close();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!open_store(state, FILL_ROWS, FILL_COLS, flag, false)) return;
        if (!timing_close) state.SetIterationTime(seconds_since(start));
        if (vx::matrix_entry_count() != 32767) state.SkipWithError("the file did not hold its entries");
        start = std::chrono::steady_clock::now();
        vx::matrix_close();
        if (timing_close) state.SetIterationTime(seconds_since(start));
    }
    state.SetLabel(std::string(timing_close ? "close" : "open") + " " + encoding_label(flag));
}

// ---------------------------------------------------------------- single routines

// A store of 24 rows of `length` entries each (every other column up to
// 2 x length), so that the benchmarked row 12 lies amid others.
bool fill_rows(benchmark::State& state, int length, int flag) {
    if (!open_store(state, 24, 2 * length + 2, flag)) return false;
    for (int r = 0; r < 24; ++r)
        for (int j = 0; j < length; ++j) put(r, 2 * j, 1.0 + r + j / 64.0);
    return true;
}

void BM_Get(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (!fill_rows(state, n, static_cast<int>(state.range(1)))) return;
    std::mt19937 rng(1);
    double sum = 0;
    std::vector<int> cols(4096);
    for (int& c : cols) c = static_cast<int>(rng() % (2 * n));
    size_t i = 0;
    for (auto _ : state) sum += get(12, cols[i++ & 4095]);
    benchmark::DoNotOptimize(sum);
    state.SetLabel(encoding_label(static_cast<int>(state.range(1))));
    vx::matrix_close();
}

void BM_NextWalk(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (!fill_rows(state, n, static_cast<int>(state.range(1)))) return;
    double sum = 0;
    for (auto _ : state) {
        int16_t col = -1;
        double v = 0;
        for (vx::matrix_next(12, col, v); col != -1; vx::matrix_next(12, col, v)) sum += v;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel(encoding_label(static_cast<int>(state.range(1))));
    vx::matrix_close();
}

void BM_UpdateRow(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (!fill_rows(state, n, static_cast<int>(state.range(1)))) return;
    const int16_t last = w(2 * n + 1);
    double factor = 0.5;
    for (auto _ : state) {
        vx::matrix_update_row(12, 6, 0, last, factor);
        factor = -factor;  // keeps the values where they are
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel(encoding_label(static_cast<int>(state.range(1))));
    vx::matrix_close();
}

void BM_DivideRange(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (!fill_rows(state, n, static_cast<int>(state.range(1)))) return;
    const int16_t last = w(2 * n + 1);
    double divisor = 2.0;
    for (auto _ : state) {
        vx::matrix_divide_range(12, 0, last, divisor);
        divisor = 1.0 / divisor;
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel(encoding_label(static_cast<int>(state.range(1))));
    vx::matrix_close();
}

void row_cases(benchmark::internal::Benchmark* b) {
    for (int n : {10, 100, 1000})
        for (int flag : {1, 0}) b->Args({n, flag});
}

}  // namespace

// Each timed pivot, fill, open or close needs an untimed store made before it:
// fixed iteration counts keep the run short.
BENCHMARK(BM_PivotStore)->Apply(pivot_store_cases)->UseManualTime()->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PivotDense)->Apply(pivot_dense_cases)->UseManualTime()->Iterations(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fill)->Apply(fill_cases)->UseManualTime()->Iterations(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenClose)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Get)->Apply(row_cases);
BENCHMARK(BM_NextWalk)->Apply(row_cases);
BENCHMARK(BM_UpdateRow)->Apply(row_cases);
BENCHMARK(BM_DivideRange)->Apply(row_cases);

BENCHMARK_MAIN();
