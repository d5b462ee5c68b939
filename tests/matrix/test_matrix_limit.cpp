// The bound of 32767 entries: an insertion beyond it is refused and reported,
// nothing is corrupted, and the file stays readable.
#include <gtest/gtest.h>

#include <vector>

#include "common/numforms.h"
#include "matrix/matrix.h"
#include "platform/errors.h"
#include "tests/matrix/matrix_fixture.h"

namespace vx::test {
namespace {

int refusals = 0;
void count_refusal() { ++refusals; }

class MatrixLimit : public MatrixDrive {
protected:
    void SetUp() override {
        MatrixDrive::SetUp();
        refusals = 0;
        matrix_set_overflow_action(count_refusal);
    }
    void TearDown() override {
        matrix_set_overflow_action(nullptr);
        MatrixDrive::TearDown();
    }
    // Rows 0..199, columns 0..199; entries filled row by row with value 1 + row + col / 1000.
    static double value_of(int r, int c) { return 1 + r + c / 1000.0; }
    void fill_to_the_bound() {
        write_service_image(COPROCESSOR_IEEE);
        ASSERT_EQ(open_store(199, 199), 0);
        for (int n = 0; n < 32767; ++n)
            matrix_put(static_cast<int16_t>(n / 200), static_cast<int16_t>(n % 200), value_of(n / 200, n % 200));
        ASSERT_EQ(matrix_entry_count(), 32767);
        ASSERT_FALSE(matrix_overflowed());
    }
    static double get(int r, int c) {
        double v = 0;
        matrix_get(static_cast<int16_t>(r), static_cast<int16_t>(c), v);
        return v;
    }
};

TEST_F(MatrixLimit, InsertionBeyondTheBoundIsRefusedAndReported) {
    fill_to_the_bound();
    // the last entry is (163, 166); (163, 167) .. (199, 199) are absent
    matrix_put(199, 199, 5.0);
    EXPECT_TRUE(matrix_overflowed());
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(matrix_entry_count(), 32767);
    EXPECT_EQ(get(199, 199), 0.0);

    matrix_subtract(0, 0, 2.0);  // onto a stored element: no insertion, still works
    EXPECT_EQ(get(0, 0), -1.0);
    matrix_subtract(199, 0, 1.0);  // would insert: refused
    EXPECT_EQ(get(199, 0), 0.0);
    // a row update that would insert is refused as a whole: its in-place
    // changes are not made either
    matrix_update_row(170, 0, 0, 199, 1.0);
    matrix_update_row(5, 6, 0, 199, 1.0);  // all columns present: no insertion
    EXPECT_EQ(get(5, 3), value_of(5, 3) - value_of(6, 3));
    EXPECT_EQ(get(170, 0), 0.0);
    EXPECT_EQ(matrix_entry_count(), 32767);
    EXPECT_TRUE(matrix_overflowed());
    EXPECT_EQ(refusals, 3);  // the put, the subtract and the first row update
    matrix_close();

    // the file is whole: 8 + T + 10 x (N + 1) bytes, and it opens again
    EXPECT_EQ(store_bytes().size(), size_t{8} + (2 * 201 + 10) + 10 * size_t{32768});
    ASSERT_EQ(open_store(199, 199), 0);
    EXPECT_FALSE(matrix_overflowed());  // cleared by the open
    EXPECT_EQ(matrix_entry_count(), 32767);
    EXPECT_EQ(get(0, 0), -1.0);
    EXPECT_EQ(get(163, 166), value_of(163, 166));
    EXPECT_EQ(get(100, 7), value_of(100, 7));
    EXPECT_EQ(get(5, 3), value_of(5, 3) - value_of(6, 3));
    int walked = 0;
    int16_t col = -1;
    double v = 0;
    for (matrix_next(42, col, v); col != -1; matrix_next(42, col, v)) ++walked;
    EXPECT_EQ(walked, 200);
}

TEST_F(MatrixLimit, WithoutAnOverflowActionTheRefusalIsRunTimeError6) {
    fill_to_the_bound();
    matrix_set_overflow_action(nullptr);
    try {
        matrix_put(199, 199, 5.0);
        ADD_FAILURE() << "the insertion beyond the bound went on";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, ERR_OVERFLOW);
    }
    EXPECT_EQ(matrix_entry_count(), 32767);
    EXPECT_EQ(get(199, 199), 0.0);
    matrix_close();
}

// The programs' overflow action ends the run and never returns: here it
// leaves by an exception of its own. Whatever the refused operation, the
// store holds exactly what it held before, down to the file it writes.
struct RunEnded {};
void end_the_run() { throw RunEnded{}; }

struct RefusedCall {
    const char* meaning;
    void (*call)();
};

class MatrixLimitAbort : public MatrixLimit, public ::testing::WithParamInterface<RefusedCall> {};

TEST_P(MatrixLimitAbort, RefusedOperationEndsTheRunAndChangesNothing) {
    fill_to_the_bound();
    matrix_close();
    const std::vector<uint8_t> before = store_bytes();
    ASSERT_EQ(open_store(199, 199), 0);
    matrix_set_overflow_action(end_the_run);
    EXPECT_THROW(GetParam().call(), RunEnded) << GetParam().meaning;
    EXPECT_EQ(matrix_entry_count(), 32767);
    EXPECT_EQ(get(5, 3), value_of(5, 3));
    EXPECT_EQ(get(163, 166), value_of(163, 166));
    EXPECT_EQ(get(163, 167), 0.0);
    EXPECT_EQ(get(170, 0), 0.0);
    matrix_close();
    EXPECT_EQ(store_bytes(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, MatrixLimitAbort,
    ::testing::Values(
        RefusedCall{"put", [] { matrix_put(163, 167, 1.0); }},
        RefusedCall{"subtract", [] { matrix_subtract(199, 0, 1.0); }},
        // row 170 is empty: 200 new entries
        RefusedCall{"row update into an empty row", [] { matrix_update_row(170, 5, 0, 199, 1.0); }},
        // row 163 holds columns 0..166: applied column by column, the update
        // would change those before it met the first new one
        RefusedCall{"row update changing entries before the new ones", [] { matrix_update_row(163, 6, 0, 199, 0.5); }}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Near the bound the insertions of a row update are counted exactly: a source
// term at or below the zero threshold adds no entry.
TEST_F(MatrixLimit, RowUpdateThatReachesTheBoundExactlyGoesThrough) {
    write_service_image(COPROCESSOR_IEEE);
    ASSERT_EQ(open_store(199, 199), 0);
    for (int n = 0; n < 32765; ++n)
        matrix_put(static_cast<int16_t>(n / 200), static_cast<int16_t>(n % 200), value_of(n / 200, n % 200));
    matrix_put(0, 1, 1e-20);  // its product with 1E-11 is 1E-31: no term
    // three source entries, two terms: 32767 entries
    matrix_update_row(199, 0, 0, 2, 1e-11);
    EXPECT_EQ(refusals, 0);
    EXPECT_EQ(matrix_entry_count(), 32767);
    EXPECT_EQ(get(199, 0), -value_of(0, 0) * 1e-11);
    EXPECT_EQ(get(199, 1), 0.0);
    EXPECT_EQ(get(199, 2), -value_of(0, 2) * 1e-11);
    // one more is too many
    matrix_update_row(198, 0, 0, 0, 1.0);
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(get(198, 0), 0.0);
    EXPECT_EQ(matrix_entry_count(), 32767);
}

TEST_F(MatrixLimit, OverflowMessageIsTheAbortText) {
    EXPECT_EQ(MATRIX_OVERFLOW_MESSAGE,
              std::string_view("<abort> \x08PROBLEM too LARGE\x08! space for \x08MATRIX\x08 overflowed"));
    EXPECT_EQ(MATRIX_OVERFLOW_MESSAGE.size(), 58u);
}

}  // namespace
}  // namespace vx::test
