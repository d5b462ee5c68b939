// The routines of the matrix store and their rules, in both value encodings.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "matrix/matrix.h"
#include "platform/errors.h"
#include "tests/matrix/matrix_fixture.h"

namespace vx::test {
namespace {

struct Encoding {
    const char* name;
    uint8_t flag;
};

class MatrixRoutines : public MatrixDrive, public ::testing::WithParamInterface<Encoding> {
protected:
    // A store of rows 0..3 and columns 0..5 with the threshold 1E-30.
    void SetUp() override {
        MatrixDrive::SetUp();
        write_service_image(GetParam().flag);
        ASSERT_EQ(open_store(3, 5), 0);
    }
    double get(int r, int c) {
        double v = -99;
        matrix_get(static_cast<int16_t>(r), static_cast<int16_t>(c), v);
        return v;
    }
    void put(int r, int c, double v) { matrix_put(static_cast<int16_t>(r), static_cast<int16_t>(c), v); }
    // The walk of a row: (column, value) of every entry it returns.
    std::vector<std::pair<int, double>> walk(int r) {
        std::vector<std::pair<int, double>> seen;
        int16_t col = -1;
        double v = 0;
        for (int guard = 0; guard < 100; ++guard) {
            matrix_next(static_cast<int16_t>(r), col, v);
            if (col == -1) {
                EXPECT_EQ(v, 0.0);
                break;
            }
            seen.emplace_back(col, v);
        }
        return seen;
    }
    // The 8 value bytes of entry e in the closed file (R = 4: T = 20).
    std::vector<uint8_t> entry_value_bytes(int e) {
        const std::vector<uint8_t> f = store_bytes();
        const size_t at = 8 + 20 + 10 * static_cast<size_t>(e) + 2;
        return std::vector<uint8_t>(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at) + 8);
    }
    bool ieee() const { return GetParam().flag == COPROCESSOR_IEEE; }
};

using Pairs = std::vector<std::pair<int, double>>;

TEST_P(MatrixRoutines, PutOfZeroStoresNothingWhenAbsentAndKeepsTheEntryWhenStored) {
    put(1, 2, 0.0);
    EXPECT_EQ(matrix_entry_count(), 0);
    put(1, 2, 4.0);
    put(1, 3, 6.0);
    put(1, 2, 0.0);
    EXPECT_EQ(matrix_entry_count(), 2);
    EXPECT_EQ(get(1, 2), 0.0);
    EXPECT_EQ(walk(1), (Pairs{{3, 6.0}}));  // the zero entry is stepped over
    matrix_close();
    EXPECT_EQ(entry_value_bytes(1), std::vector<uint8_t>(8, 0));  // eight zero bytes
}

TEST_P(MatrixRoutines, ZeroArgumentIsAMagnitudeBelowTwoToMinus126) {
    put(0, 0, std::ldexp(1.0, -127));  // exponent byte 2
    EXPECT_EQ(matrix_entry_count(), 0);
    put(0, 0, std::ldexp(1.0, -126));  // exponent byte 3: stored, though it reads 0
    EXPECT_EQ(matrix_entry_count(), 1);
    EXPECT_EQ(get(0, 0), 0.0);
    matrix_subtract(0, 1, std::ldexp(-1.0, -127));
    EXPECT_EQ(matrix_entry_count(), 1);
}

struct ThresholdCase {
    double stored;
    double read;
};

TEST_P(MatrixRoutines, ZeroThresholdReadsAtOrBelowAsZero) {
    const std::vector<ThresholdCase> cases = {
        {1e-31, 0.0}, {-1e-31, 0.0}, {1e-30, 0.0}, {-1e-30, 0.0}, {std::nextafter(1e-30, 1.0), std::nextafter(1e-30, 1.0)},
        {-2e-30, -2e-30}, {1.0, 1.0}};
    for (size_t i = 0; i < cases.size(); ++i) {
        put(2, static_cast<int>(i % 6), cases[i].stored);
        EXPECT_EQ(get(2, static_cast<int>(i % 6)), cases[i].read) << cases[i].stored;
    }
}

TEST_P(MatrixRoutines, SubtractFromAbsentStoresTheNegatedValue) {
    matrix_subtract(0, 4, 2.5);
    EXPECT_EQ(get(0, 4), -2.5);
    matrix_subtract(0, 4, -0.5);
    EXPECT_EQ(get(0, 4), -2.0);
    matrix_subtract(0, 4, -2.0);  // reaches 0: the entry stays
    EXPECT_EQ(get(0, 4), 0.0);
    EXPECT_EQ(matrix_entry_count(), 1);
    matrix_subtract(0, 5, 0.0);  // a zero argument changes nothing
    EXPECT_EQ(matrix_entry_count(), 1);
}

TEST_P(MatrixRoutines, SubtractAppliesTheThresholdToTheResult) {
    put(0, 0, 1.0);
    put(0, 1, 3e-30);
    matrix_subtract(0, 1, 2.5e-30);  // 5e-31 left: at or below the threshold
    EXPECT_EQ(get(0, 1), 0.0);
    EXPECT_EQ(walk(0), (Pairs{{0, 1.0}}));
}

TEST_P(MatrixRoutines, NegateFlipsAStoredValueAndLeavesAbsentOnesAbsent) {
    put(3, 1, 2.0);
    double v = 0;
    matrix_negate(3, 1, v);
    EXPECT_EQ(v, -2.0);
    EXPECT_EQ(get(3, 1), -2.0);
    matrix_negate(3, 2, v);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(matrix_entry_count(), 1);
}

TEST_P(MatrixRoutines, NegatingAZeroEntrySetsItsSignBitOnly) {
    put(0, 0, 1.0);
    put(0, 0, 0.0);
    double v = 9;
    matrix_negate(0, 0, v);
    EXPECT_EQ(v, 0.0);
    EXPECT_FALSE(std::signbit(v));
    matrix_close();
    std::vector<uint8_t> expected(8, 0);
    if (ieee())
        expected[7] = 0x80;  // IEEE sign: bit 15 of the top word
    else
        expected[6] = 0x80;  // program double sign: bit 7 of byte 6
    EXPECT_EQ(entry_value_bytes(1), expected);
}

TEST_P(MatrixRoutines, DivideRangeDividesStoredElementsInTheRangeOnly) {
    put(1, 0, 8.0);
    put(1, 2, -6.0);
    put(1, 3, 1e-31);
    put(1, 5, 4.0);
    matrix_divide_range(1, 1, 4, 2.0);
    EXPECT_EQ(walk(1), (Pairs{{0, 8.0}, {2, -3.0}, {5, 4.0}}));
    EXPECT_EQ(matrix_entry_count(), 4);
    matrix_divide_range(1, 0, 5, 0.0);  // zero divisor: nothing
    EXPECT_EQ(walk(1), (Pairs{{0, 8.0}, {2, -3.0}, {5, 4.0}}));
    matrix_close();
    EXPECT_EQ(entry_value_bytes(3), std::vector<uint8_t>(8, 0));  // the tiny value was stored as 0
}

TEST_P(MatrixRoutines, DivideRangeThresholdsTheQuotient) {
    put(0, 1, 3e-30);
    matrix_divide_range(0, 0, 5, 4.0);  // 7.5e-31
    EXPECT_EQ(get(0, 1), 0.0);
}

TEST_P(MatrixRoutines, UpdateRowSubtractsAMultipleOfTheSourceRow) {
    put(0, 1, 1.0);
    put(0, 3, 2.0);
    put(0, 4, 5.0);
    put(2, 0, 7.0);
    put(2, 3, 1.0);
    matrix_update_row(2, 0, 0, 5, 2.0);  // row 2 := row 2 - 2 x row 0
    EXPECT_EQ(walk(2), (Pairs{{0, 7.0}, {1, -2.0}, {3, -3.0}, {4, -10.0}}));
    EXPECT_EQ(walk(0), (Pairs{{1, 1.0}, {3, 2.0}, {4, 5.0}}));
    EXPECT_EQ(matrix_entry_count(), 7);
}

TEST_P(MatrixRoutines, UpdateRowKeepsToItsColumnRange) {
    put(0, 0, 1.0);
    put(0, 2, 1.0);
    put(0, 5, 1.0);
    matrix_update_row(1, 0, 1, 4, 1.0);
    EXPECT_EQ(walk(1), (Pairs{{2, -1.0}}));
}

TEST_P(MatrixRoutines, UpdateRowSkipsTinyTermsAndCreatesNothingWhereTheSourceHasNone) {
    put(0, 0, 1e-31);   // source at or below the threshold
    put(0, 1, 1e-20);   // its product with 1e-11 is 1e-31: skipped
    put(0, 2, 1.0);
    put(0, 2, 0.0);     // stored zero
    put(0, 3, 1e-20);
    matrix_update_row(1, 0, 0, 5, 1e-11);
    EXPECT_EQ(matrix_entry_count(), 4);
    EXPECT_TRUE(walk(1).empty());
    matrix_update_row(1, 0, 0, 5, 1.0);
    EXPECT_EQ(walk(1), (Pairs{{1, -1e-20}, {3, -1e-20}}));
    EXPECT_EQ(matrix_entry_count(), 6);
}

TEST_P(MatrixRoutines, UpdateRowWithFactorZeroChangesNothing) {
    put(0, 1, 1.0);
    matrix_update_row(1, 0, 0, 5, 0.0);
    matrix_update_row(1, 0, 0, 5, std::ldexp(1.0, -127));
    EXPECT_EQ(matrix_entry_count(), 1);
}

TEST_P(MatrixRoutines, UpdateRowCancellingToZeroKeepsTheEntryAsZero) {
    put(0, 1, 3.0);
    put(1, 1, 6.0);
    matrix_update_row(1, 0, 0, 5, 2.0);
    EXPECT_EQ(get(1, 1), 0.0);
    EXPECT_TRUE(walk(1).empty());
    EXPECT_EQ(matrix_entry_count(), 2);
}

TEST_P(MatrixRoutines, UpdateRowOfARowWithItself) {
    put(2, 0, 4.0);
    put(2, 4, -2.0);
    matrix_update_row(2, 2, 0, 5, 0.25);  // each element x (1 - 0.25)
    EXPECT_EQ(walk(2), (Pairs{{0, 3.0}, {4, -1.5}}));
}

TEST_P(MatrixRoutines, NextOnAnEmptyRowEndsAtOnce) {
    int16_t col = -1;
    double v = 5;
    matrix_next(2, col, v);
    EXPECT_EQ(col, -1);
    EXPECT_EQ(v, 0.0);
}

TEST_P(MatrixRoutines, GetBetweenNextCallsRestartsTheWalk) {
    put(1, 1, 1.0);
    put(1, 4, 4.0);
    int16_t col = -1;
    double v = 0;
    matrix_next(1, col, v);
    ASSERT_EQ(col, 1);
    double other = 0;
    matrix_get(1, 4, other);
    matrix_next(1, col, v);  // no walk in progress: a fresh walk from the first entry
    EXPECT_EQ(col, 1);
    EXPECT_EQ(v, 1.0);
}

TEST_P(MatrixRoutines, NextGoesOnForTheSameRowAndStartsAfreshForAnother) {
    put(1, 1, 1.0);
    put(1, 4, 4.0);
    put(2, 3, 3.0);
    int16_t col = -1;
    double v = 0;
    matrix_next(1, col, v);
    ASSERT_EQ(col, 1);
    col = -1;  // -1 or more and the same row: the walk in progress goes on
    matrix_next(1, col, v);
    EXPECT_EQ(col, 4);
    matrix_next(2, col, v);  // another row: a fresh walk
    EXPECT_EQ(col, 3);
    EXPECT_EQ(v, 3.0);
    col = -2;  // below -1: a fresh walk
    matrix_next(2, col, v);
    EXPECT_EQ(col, 3);
}

TEST_P(MatrixRoutines, CoordinatesOutOfRangeDoNothing) {
    put(4, 0, 1.0);
    put(0, 6, 1.0);
    matrix_subtract(4, 0, 1.0);
    matrix_update_row(4, 0, 0, 5, 1.0);
    matrix_update_row(0, 0, 0, 6, 1.0);
    matrix_divide_range(4, 0, 5, 1.0);
    EXPECT_EQ(matrix_entry_count(), 0);
    EXPECT_EQ(get(4, 0), 0.0);
    double v = 3;
    matrix_negate(0, 6, v);
    EXPECT_EQ(v, 0.0);
    int16_t col = -1;
    matrix_next(4, col, v);
    EXPECT_EQ(col, -1);
}

TEST_P(MatrixRoutines, ValuesBeyondTheProgramDoubleGiveTheLargestMagnitude) {
    put(0, 0, 1e38);
    matrix_divide_range(0, 0, 0, 1e-20);  // 1e58: beyond a program double
    EXPECT_EQ(get(0, 0), std::ldexp(1.0, 127));
    // 2^127 is how the largest program double comes out as a host double: it
    // goes back in as the largest program double, given out as that value in
    // its IEEE form (three fraction bits dropped) or rounded to a host double
    put(0, 1, -std::ldexp(1.0, 127));
    EXPECT_EQ(get(0, 1), ieee() ? -std::ldexp(2.0 - std::ldexp(1.0, -52), 126) : -std::ldexp(1.0, 127));
    matrix_close();
    const std::vector<uint8_t> largest_negative =
        ieee() ? std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xDF, 0xC7}
               : std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(entry_value_bytes(2), largest_negative);
}

// A caller's double that no program double holds is the run time's overflow,
// as it is in the caller's own arithmetic: error 6, and nothing is changed.
TEST_P(MatrixRoutines, CallerValuesBeyondTheProgramDoubleAreOverflow) {
    put(1, 1, 2.0);
    const double huge = std::ldexp(1.0, 127) * (1 + std::ldexp(1.0, -52));
    const std::vector<double> beyond = {huge, -1e300, INFINITY, -INFINITY, NAN};
    auto overflow = [](auto&& call) {
        try {
            call();
        } catch (const RuntimeError& e) {
            return e.number == ERR_OVERFLOW;
        }
        return false;
    };
    for (double x : beyond) {
        EXPECT_TRUE(overflow([&] { put(0, 0, x); })) << x;
        EXPECT_TRUE(overflow([&] { put(1, 1, x); })) << x;
        EXPECT_TRUE(overflow([&] { matrix_subtract(1, 1, x); })) << x;
        EXPECT_TRUE(overflow([&] { matrix_divide_range(1, 0, 5, x); })) << x;
        EXPECT_TRUE(overflow([&] { matrix_update_row(0, 1, 0, 5, x); })) << x;
        EXPECT_TRUE(overflow([&] { open_store(3, 5, x); })) << x;  // the store open stays open
    }
    EXPECT_EQ(matrix_entry_count(), 1);
    EXPECT_EQ(get(1, 1), 2.0);
    EXPECT_TRUE(walk(0).empty());
}

// Every zero argument, whatever its bytes, stores eight zero bytes into a
// stored element and creates nothing where the element is absent.
TEST_P(MatrixRoutines, ZeroArgumentsStoreEightZeroBytes) {
    const std::vector<double> zeros = {0.0, -0.0, std::ldexp(1.0, -127), -1.5 * std::ldexp(1.0, -127),
                                       std::ldexp(-1.0, -128), std::ldexp(1.0, -1074)};
    for (size_t c = 0; c < zeros.size(); ++c) {
        put(0, static_cast<int>(c), 1.0);
        put(0, static_cast<int>(c), zeros[c]);
        EXPECT_EQ(get(0, static_cast<int>(c)), 0.0) << zeros[c];
        put(1, static_cast<int>(c), zeros[c]);
        matrix_subtract(2, static_cast<int>(c), zeros[c]);
    }
    EXPECT_EQ(matrix_entry_count(), static_cast<int>(zeros.size()));
    EXPECT_TRUE(walk(0).empty());
    matrix_close();
    for (size_t e = 1; e <= zeros.size(); ++e)
        EXPECT_EQ(entry_value_bytes(static_cast<int>(e)), std::vector<uint8_t>(8, 0)) << zeros[e - 1];
}

// A row updated from itself: every product is formed from the row as it was,
// a sum that the threshold takes to zero is stored as zero and keeps its
// entry, and an entry at or below the threshold is left as it is.
TEST_P(MatrixRoutines, UpdateRowOfARowWithItselfAppliesTheThresholdToTheSums) {
    put(2, 0, 3.0);
    put(2, 1, std::ldexp(1.0, -110));  // at or below the threshold
    put(2, 3, 1e-29);                  // 1e-29 - 9.5e-30: at or below the threshold
    put(2, 4, 1.0);
    matrix_update_row(2, 2, 0, 5, 0.95);
    EXPECT_EQ(walk(2), (Pairs{{0, 3.0 - 3.0 * 0.95}, {4, 1.0 - 0.95}}));
    EXPECT_EQ(matrix_entry_count(), 4);
    matrix_update_row(2, 2, 0, 5, 1.0);  // x - x: every visible entry becomes zero
    EXPECT_TRUE(walk(2).empty());
    EXPECT_EQ(matrix_entry_count(), 4);
    matrix_close();
    EXPECT_EQ(entry_value_bytes(1), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(entry_value_bytes(2), ieee() ? (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x10, 0x39})
                                           : (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x00, 0x13}));
    EXPECT_EQ(entry_value_bytes(3), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(entry_value_bytes(4), std::vector<uint8_t>(8, 0));
}

INSTANTIATE_TEST_SUITE_P(Encodings, MatrixRoutines,
                         ::testing::Values(Encoding{"ieee", COPROCESSOR_IEEE}, Encoding{"program", COPROCESSOR_NONE}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx::test
