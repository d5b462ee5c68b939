// The passes of the IEEE row update (entry by entry, SSE2, AVX2) give the
// same value bits: one random sequence of puts, row updates and divisions,
// with values, factors and sums about the zero threshold (and the values
// kept finite), leaves the same file whichever pass the store takes. The processor's own pass is what the
// other tests see; here each pass this processor has is taken in turn.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "matrix/matrix.h"
#include "matrix/store_state.h"
#include "tests/matrix/matrix_fixture.h"

namespace vx::test {
namespace {

using matrix_store::RowPass;

class MatrixRowPasses : public MatrixDrive {
protected:
    void TearDown() override {
        matrix_store::choose_row_pass(matrix_store::fastest_row_pass());
        MatrixDrive::TearDown();
    }

    // The sequence on a 10 x 200 store (four blocks a row, the last one cut
    // by the last column); the file it leaves.
    std::vector<uint8_t> run_sequence(unsigned seed) {
        constexpr int ROWS = 10;
        constexpr int COLS = 200;
        std::filesystem::remove(store_path());  // a fresh store, not the last sequence's
        EXPECT_EQ(open_store(ROWS - 1, COLS - 1, 1e-30), 0);
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        const std::vector<double> values = {1, -1, 2.5, -3, 0.5, 1e10, 0, 1e-31, -1e-30, 2.5e-30, -3e-30, 1e-20,
                                            3.0000000000000004, std::ldexp(1.0, -127)};
        const std::vector<double> factors = {1, -1, 0.5, 2, -0.75, 1.0 / 3, 1e-11, 1e3, std::ldexp(1.0, -127)};
        for (int step = 0; step < 3000; ++step) {
            const auto r = static_cast<int16_t>(pick(ROWS));
            const int kind = pick(10);
            if (kind < 4) {
                // puts that leave some rows sparse and some nearly full
                const int c = r < 3 ? pick(COLS) : pick(COLS) / (1 + r);
                matrix_put(r, static_cast<int16_t>(c), values[pick(static_cast<int>(values.size()))]);
            } else if (kind < 9) {
                // whole rows, ranges cut inside a block, and a row from itself
                const int c1 = pick(3) == 0 ? 0 : pick(COLS);
                const int c2 = pick(3) == 0 ? COLS - 1 : c1 + pick(COLS - c1);
                const auto s = static_cast<int16_t>(pick(4) == 0 ? r : pick(ROWS));
                matrix_update_row(r, s, static_cast<int16_t>(c1), static_cast<int16_t>(c2),
                                  factors[pick(static_cast<int>(factors.size()))]);
            } else {
                // whole rows and ranges cut inside a block
                const double divisors[] = {4.0, 0.25, -3.0, 1e20};
                const int c1 = pick(2) == 0 ? 0 : pick(COLS);
                matrix_divide_range(r, static_cast<int16_t>(c1), static_cast<int16_t>(c1 + pick(COLS - c1)),
                                    divisors[pick(4)]);
            }
            // the row's values kept finite: a large element is put back to 1
            for (int16_t c = 0; c < COLS; ++c) {
                double v = 0;
                matrix_get(r, c, v);
                if (std::fabs(v) > 1e12) matrix_put(r, c, 1.0);
            }
        }
        EXPECT_FALSE(matrix_overflowed());
        matrix_close();
        return store_bytes();
    }
};

TEST_F(MatrixRowPasses, EveryPassOfThisProcessorWritesTheFileOfTheEntryByEntryPass) {
    write_service_image(COPROCESSOR_IEEE);
    for (unsigned seed : {3u, 17u, 41u}) {
        ASSERT_TRUE(matrix_store::choose_row_pass(RowPass::entries));
        const std::vector<uint8_t> reference = run_sequence(seed);
        ASSERT_GT(reference.size(), 2000u);  // the sequence leaves many entries
        for (RowPass pass : {RowPass::sse2, RowPass::avx2}) {
            if (!matrix_store::choose_row_pass(pass)) continue;  // not on this processor
            EXPECT_EQ(run_sequence(seed), reference) << "seed " << seed << " pass " << static_cast<int>(pass);
        }
    }
}

TEST_F(MatrixRowPasses, EveryProcessorHasTheSse2Pass) {
    EXPECT_TRUE(matrix_store::choose_row_pass(RowPass::sse2));
    EXPECT_TRUE(matrix_store::choose_row_pass(RowPass::entries));
}

}  // namespace
}  // namespace vx::test
