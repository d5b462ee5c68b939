// Benchmarks of the matrix store.
//
//   BM_Pivot       one whole pivot as the optimizer makes it: the ratio test's
//                  reads (the entering column and the right-hand side of every
//                  row), the division of the pivot row, one row update per row
//                  with an element in the pivot column (the cost row over
//                  columns 1..N), then the next pricing (every element of the
//                  cost row), on 100 x 300 and 300 x 700 tableaus; in the store
//                  in both encodings (coprocessor flag 1 = IEEE, 0 = program
//                  doubles), each paired with the same pivot on a plain dense
//                  array in memory, the baseline. Two pivots follow each
//                  other on a tableau made afresh (not timed): the first or
//                  the second is timed. Its fill-in (the entries a pivot adds)
//                  is part of the pivot.
//   BM_PivotDenseAlone  the dense array's pivots with nothing between them.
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

// The ratio test of a column over the equations: the row of the smallest
// b / a with a > 0 (the first of equal ones), -1 when none.
template <typename Get>
int ratio_test(int rows, int column, Get element) {
    double best = 1e38;
    int r = -1;
    for (int i = 0; i < rows - 1; ++i) {
        const double a = element(i, column);
        if (std::fabs(a) <= PIVOT_ZERO || a < 0) continue;
        const double ratio = element(i, 0) / a;
        if (ratio < best) {
            best = ratio;
            r = i;
        }
    }
    return r;
}

// The dense array's pivot, each loop in a function of its own: the
// function's few registers keep the row update's loop within one 32-byte
// window (with -falign-loops=32), the form in which it runs at about one
// element a cycle. Inlined into a larger function the same loop can take a
// longer encoding that crosses a window and runs up to 1.6 times slower, and
// the yardstick would move with the code around it.
__attribute__((noinline)) void dense_divide(double* row, int cols, double p) {
    for (int c = 0; c < cols; ++c) row[c] /= p;
}
__attribute__((noinline)) void dense_update(double* row, const double* pivot_row, int first, int cols, double e) {
    for (int c = first; c < cols; ++c) row[c] -= e * pivot_row[c];
}
__attribute__((noinline)) int dense_pricing(const double* cost_row, int cols) {
    double best = 0;
    int entering = 0;
    for (int j = 1; j < cols; ++j)
        if (cost_row[j] < best) {
            best = cost_row[j];
            entering = j;
        }
    return entering;
}

// One pivot of the dense array `a` (R x C, row by row) in `column`: the ratio
// test, the division of the pivot row, the row updates (the cost row from
// column 1), the next pricing. Gives the entering column of the next pivot,
// or -1 when the ratio test found no row.
int dense_pivot(std::vector<double>& a, int rows, int cols, int column) {
    const int m = rows - 1;
    const int r = ratio_test(rows, column, [&](int i, int c) { return a[static_cast<size_t>(i) * cols + c]; });
    if (r < 0) return -1;
    double* pr = &a[static_cast<size_t>(r) * cols];
    dense_divide(pr, cols, pr[column]);
    for (int i = 0; i <= m; ++i) {
        if (i == r) continue;
        double* row = &a[static_cast<size_t>(i) * cols];
        const double e = row[column];
        if (std::fabs(e) > PIVOT_ZERO) dense_update(row, pr, i == m ? 1 : 0, cols, e);
    }
    return dense_pricing(&a[static_cast<size_t>(m) * cols], cols);
}

// The same pivot in the open store, as the optimizer makes it.
int store_pivot(int rows, int cols, int column) {
    const int m = rows - 1;  // the cost row
    const int last = cols - 1;
    const int r = ratio_test(rows, column, get);
    if (r < 0) return -1;
    const double p = get(r, column);
    vx::matrix_divide_range(w(r), 0, w(last), p);
    for (int i = 0; i <= m; ++i) {
        if (i == r) continue;
        const double e = get(i, column);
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
    return entering;
}

// Entries of the tableau after the benchmark's two pivots (the first in
// PIVOT_COLUMN, the second in the column its pricing chose): the elements
// that were ever nonzero, since the store keeps an entry whose value
// became 0. -1 when a ratio test found no row.
int entries_after_pivots(const Tableau& t) {
    std::vector<double> a = t.a;
    std::vector<bool> ever(a.size());
    auto note = [&] {
        for (size_t i = 0; i < a.size(); ++i) ever[i] = ever[i] || a[i] != 0;
    };
    note();
    const int entering = dense_pivot(a, t.rows, t.cols, PIVOT_COLUMN);
    note();
    if (entering <= 0 || dense_pivot(a, t.rows, t.cols, entering) < 0) return -1;
    note();
    return static_cast<int>(std::count(ever.begin(), ever.end(), true));
}

// The tableau whose pivots leave about `target` entries (density found by
// bisection). At each density the first of the seeds 11, 12, ... whose
// tableau takes both pivots is used; the seeds are fixed, so every run
// measures the same tableau.
Tableau tableau_for(int rows, int cols, int target) {
    double low = 0.0, high = 1.0;
    Tableau best;
    for (int step = 0; step < 30; ++step) {
        const double d = (low + high) / 2;
        Tableau t;
        int after = -1;
        for (unsigned seed = 11; seed < 43 && after < 0; ++seed) {
            t = make_tableau(rows, cols, d, seed);
            after = entries_after_pivots(t);
        }
        if (after >= 0 && after <= target) {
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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The two pivots of one side: their times, the entries before the first and
// after each, and the columns the pricings chose.
struct TwoPivots {
    double time[2] = {0, 0};
    int entries[3] = {0, 0, 0};
    int column = 0;    // the second pivot's column (the first pivot's pricing)
    int entering = 0;  // the second pivot's pricing
};

// The two pivots on `pivot(column)`, which gives the pivot's pricing; `entries()`
// counts the side's entries.
template <typename Pivot, typename Entries>
TwoPivots time_two_pivots(Pivot pivot, Entries entries) {
    using Clock = std::chrono::steady_clock;
    TwoPivots p;
    p.entries[0] = entries();
    Clock::time_point start = Clock::now();
    p.column = pivot(PIVOT_COLUMN);
    p.time[0] = seconds_since(start);
    p.entries[1] = entries();
    start = Clock::now();
    p.entering = pivot(p.column);
    p.time[1] = seconds_since(start);
    p.entries[2] = entries();
    return p;
}

// The dense array's two pivots on a fresh copy of the tableau in `a`.
TwoPivots dense_pivots(const Tableau& t, std::vector<double>& a) {
    a = t.a;
    return time_two_pivots(
        [&](int column) {
            const int entering = dense_pivot(a, t.rows, t.cols, column);
            benchmark::DoNotOptimize(entering);
            benchmark::ClobberMemory();
            return entering;
        },
        [] { return 0; });
}

// Arguments: {rows (100 or 300), entries after the pivots, coprocessor flag,
// the timed pivot (1 the first, 2 the second)}.
// Every iteration makes the tableau in the store and pivots it twice, then
// copies it into the dense array and pivots that twice; one pivot of each is
// timed:
//   1  the first pivot, right after the tableau was made (the store filled
//      entry by entry, the dense array copied whole);
//   2  the second, a pivot in the middle of a run as the optimizer makes them
//      one after another: the first pivot (its fill-in included) has just
//      worked on the same tableau, so that each side meets the caches and
//      the branch history its own previous pivot left.
// The two timed pivots of a pair run within microseconds of each other, so
// that a host busy with other work slows both. The iteration's time is the
// store's pivot; the counters give the medians of both and their ratio
// (store / dense).
void BM_Pivot(benchmark::State& state) {
    const Tableau& t = tableau_case(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int flag = static_cast<int>(state.range(2));
    const int timed = static_cast<int>(state.range(3)) - 1;  // 0 the first pivot, 1 the second
    std::vector<double> store_times, dense_times;
    std::vector<double> a;
    int before = 0, after = 0;
    for (auto _ : state) {
        if (!open_store(state, t.rows, t.cols, flag)) return;
        for (int r = 0; r < t.rows; ++r)
            for (int c = 0; c < t.cols; ++c)
                if (t.at(r, c) != 0) put(r, c, t.at(r, c));
        const TwoPivots store = time_two_pivots(
            [&](int column) {
                const int entering = store_pivot(t.rows, t.cols, column);
                benchmark::DoNotOptimize(entering);
                return entering;
            },
            vx::matrix_entry_count);
        before = store.entries[timed];
        after = store.entries[timed + 1];
        state.SetIterationTime(store.time[timed]);
        store_times.push_back(store.time[timed]);
        if (overflowed) state.SkipWithError("the store overflowed");
        vx::matrix_close();

        const TwoPivots dense = dense_pivots(t, a);
        dense_times.push_back(dense.time[timed]);
        if (dense.column != store.column || dense.entering != store.entering)
            state.SkipWithError("the store and the dense array chose other columns");
    }
    const double store_us = median(store_times) * 1e6;
    const double dense_us = median(dense_times) * 1e6;
    state.counters["store_us"] = store_us;
    state.counters["dense_us"] = dense_us;
    state.counters["ratio"] = dense_us > 0 ? store_us / dense_us : 0;
    state.counters["entries_before"] = before;
    state.counters["entries_after"] = after;
    state.SetLabel(encoding_label(flag));
}

// Arguments: {rows, entries after the pivots, the timed pivot}. The dense
// array alone, iteration after iteration on a fresh copy of the same tableau
// with nothing between its pivots: its best case, for reference. The store's
// ratio is taken against the dense array of its own pair (BM_Pivot), since
// the two sides then meet the same host and the same caches.
void BM_PivotDenseAlone(benchmark::State& state) {
    const Tableau& t = tableau_case(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int timed = static_cast<int>(state.range(2)) - 1;
    std::vector<double> a;
    std::vector<double> times;
    for (auto _ : state) {
        const double time = dense_pivots(t, a).time[timed];
        state.SetIterationTime(time);
        times.push_back(time);
    }
    state.counters["dense_us"] = median(times) * 1e6;
}

void pivot_cases(benchmark::internal::Benchmark* b) {
    for (int rows : {100, 300})
        for (int target : {5000, 15000, rows == 100 ? 30000 : 32000})
            for (int flag : {1, 0})
                for (int timed : {1, 2}) b->Args({rows, target, flag, timed});
}

void pivot_dense_cases(benchmark::internal::Benchmark* b) {
    for (int rows : {100, 300})
        for (int target : {5000, 15000, rows == 100 ? 30000 : 32000})
            for (int timed : {1, 2}) b->Args({rows, target, timed});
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
BENCHMARK(BM_Pivot)->Apply(pivot_cases)->UseManualTime()->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PivotDenseAlone)
    ->Apply(pivot_dense_cases)
    ->UseManualTime()
    ->Iterations(4000)
    ->Unit(benchmark::kMicrosecond);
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
