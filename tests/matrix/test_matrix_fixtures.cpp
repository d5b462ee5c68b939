// Files of record: VX.MAT as the store wrote it for fixed sequences of calls,
// kept in tests/matrix/fixtures/ (NAME-ieee.mat, NAME-program.mat). Every
// sequence is replayed here in both encodings and must leave the same bytes,
// so that a store written today reads and writes the files of the earlier
// one, and the optimizer finds exactly what the generator left.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "matrix/matrix.h"
#include "tests/matrix/matrix_fixture.h"
#include "tests/support/files.h"

namespace vx::test {
namespace {

int16_t w(int x) { return static_cast<int16_t>(x); }
void put(int r, int c, double v) { matrix_put(w(r), w(c), v); }
void subtract(int r, int c, double v) { matrix_subtract(w(r), w(c), v); }
double negate(int r, int c) {
    double v = 0;
    matrix_negate(w(r), w(c), v);
    return v;
}
double get(int r, int c) {
    double v = 0;
    matrix_get(w(r), w(c), v);
    return v;
}
void divide(int r, int c1, int c2, double d) { matrix_divide_range(w(r), w(c1), w(c2), d); }
void update(int t, int s, int c1, int c2, double f) { matrix_update_row(w(t), w(s), w(c1), w(c2), f); }

struct Sequence {
    const char* name;
    // The calls; `reopen(last_row, last_col)` closes the store and opens it again.
    std::function<void(const std::function<void(int, int)>& reopen)> calls;
};

// Rows 0..4, columns 0..7: every routine once or more, the rules' corners.
void small_rules(const std::function<void(int, int)>& reopen) {
    put(2, 5, 3.0);
    put(0, 7, -2.5);
    put(2, 1, 0.125);  // inserted before (2, 5)
    put(4, 0, 7.0);
    put(1, 3, 1e-31);  // stored, reads as 0
    put(0, 0, 0.0);    // absent and zero: nothing
    put(2, 5, 0.0);    // stored: kept with value 0
    (void)negate(2, 5);  // a stored 0 negated: its sign bit only
    (void)negate(0, 7);
    (void)negate(3, 3);  // absent: nothing
    subtract(3, 2, 4.0);  // absent: -4 stored
    subtract(2, 1, 0.125);  // becomes 0 and stays an entry
    subtract(4, 0, 0.1);
    put(0, 2, 6.0);
    put(0, 4, 1.0 / 3);
    divide(0, 1, 6, 3.0);  // columns 1..6 of row 0 only
    update(2, 0, 0, 7, 2.0);  // row 2 gains columns 2, 4, 7
    update(1, 3, 0, 7, 1e-31);  // products at or below the threshold: nothing
    update(3, 3, 0, 7, 0.5);  // a row with itself
    reopen(4, 7);
    update(4, 2, 2, 5, -1.0);  // part of a row
    divide(2, 0, 7, -4.0);
    put(1, 6, 1e10);
    update(0, 1, 0, 7, 1e-25);
    (void)get(0, 0);
}

// Rows 0..29, columns 0..89: a long random sequence with reopens.
void random_wide(const std::function<void(int, int)>& reopen) {
    std::mt19937 rng(5);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const double values[] = {1, -1, 2, -3, 0.5, -0.25, 7, 4.75, -6.5, 0.1, 0, 1e-31, -1e-30, 3e-30, 1e-20, 123.456};
    const double factors[] = {1, -1, 0.5, 2, -0.75, 0.25, 1.0 / 3, 1e-11, 0};
    const double divisors[] = {2, -4, 0.5, 3, 1, -1, 0, 1e10};
    for (int step = 0; step < 3000; ++step) {
        const int r = pick(30);
        const int c = pick(90);
        const int kind = pick(100);
        if (kind < 45) {
            put(r, c, values[pick(16)]);
        } else if (kind < 52) {
            (void)negate(r, c);
        } else if (kind < 62) {
            subtract(r, c, values[pick(16)]);
        } else if (kind < 70) {
            divide(r, c, c + pick(90 - c), divisors[pick(8)]);
        } else if (kind < 99) {
            update(r, pick(30), c, c + pick(90 - c), factors[pick(9)]);
        } else {
            reopen(29, 89);
        }
    }
}

// Rows 0..59, columns 0..99 filled in column order (nearly every put an
// insertion amid the entries of later rows), then one pivot on (17, 40) over
// every row.
void column_fill_and_pivot(const std::function<void(int, int)>&) {
    for (int c = 0; c < 100; ++c)
        for (int r = 0; r < 60; ++r)
            if ((r * 7 + c * 3) % 5 != 0 || c == 40) put(r, c, 1.0 + r / 8.0 - c / 64.0);
    const double p = get(17, 40);
    divide(17, 0, 99, p);
    for (int r = 0; r < 60; ++r) {
        if (r == 17) continue;
        const double e = get(r, 40);
        if (e != 0) update(r, 17, 0, 99, e);
    }
}

// A store of another shape over an old file: the old bytes past the new
// store's stay in place.
void another_shape_over_old_file(const std::function<void(int, int)>& reopen) {
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 12; c += 2) put(r, c, r - c / 4.0);
    reopen(2, 3);
    put(1, 2, 9.0);
    put(0, 0, -1.0);
}

const std::vector<Sequence> SEQUENCES = {
    {"small_rules", small_rules},
    {"random_wide", random_wide},
    {"column_fill_and_pivot", column_fill_and_pivot},
    {"another_shape", another_shape_over_old_file},
};

struct FixtureCase {
    const Sequence* sequence;
    const char* encoding;
    uint8_t flag;
    int last_row;
    int last_col;
};

class MatrixFixtures : public MatrixDrive, public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(MatrixFixtures, ReplayedCallsWriteTheFileOfRecord) {
    const FixtureCase& fc = GetParam();
    // 20 paragraphs of working memory, the figure the files were made under
    // (a page of 31 entries then; the store keeps its own memory now).
    write_service_image(fc.flag, 20);
    ASSERT_EQ(open_store(fc.last_row, fc.last_col), 0);
    fc.sequence->calls([this](int last_row, int last_col) {
        matrix_close();
        ASSERT_EQ(open_store(last_row, last_col), 0);
    });
    matrix_close();
    const std::filesystem::path record = std::filesystem::path(VX_SOURCE_DIR) / "tests" / "matrix" / "fixtures" /
                                         (std::string(fc.sequence->name) + "-" + fc.encoding + ".mat");
    ASSERT_TRUE(vx::test::exists(record)) << record;
    const std::vector<uint8_t> expected = read_bytes(record);
    const std::vector<uint8_t> got = store_bytes();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "first difference at byte " << i;
}

std::vector<FixtureCase> fixture_cases() {
    const int shapes[][2] = {{4, 7}, {29, 89}, {59, 99}, {9, 11}};
    std::vector<FixtureCase> cases;
    for (size_t i = 0; i < SEQUENCES.size(); ++i) {
        cases.push_back({&SEQUENCES[i], "ieee", COPROCESSOR_IEEE, shapes[i][0], shapes[i][1]});
        cases.push_back({&SEQUENCES[i], "program", COPROCESSOR_NONE, shapes[i][0], shapes[i][1]});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Records, MatrixFixtures, ::testing::ValuesIn(fixture_cases()), [](const auto& info) {
    return std::string(info.param.sequence->name) + "_" + info.param.encoding;
});

}  // namespace
}  // namespace vx::test
