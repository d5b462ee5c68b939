// Long random sequences of every store routine against a plain dense matrix
// that applies the store's rules on its own, closing and reopening the file now
// and then, in both encodings. The file that a sequence leaves must be the one
// laid out from the reference.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "common/numforms.h"
#include "matrix/matrix.h"
#include "tests/matrix/matrix_fixture.h"

namespace vx::test {
namespace {

constexpr double THRESHOLD = 1e-30;

// The dense reference: every element with a flag "stored" and its value.
class DenseStore {
public:
    DenseStore(int rows, int cols) : rows_(rows), cols_(cols), value_(rows * cols, 0.0), stored_(rows * cols, 0) {}

    static bool zero_argument(double x) { return std::fabs(x) < std::ldexp(1.0, -126); }
    static double reads(double x) { return std::fabs(x) <= THRESHOLD ? 0.0 : x; }

    double get(int r, int c) const { return stored_[at(r, c)] ? reads(value_[at(r, c)]) : 0.0; }
    void put(int r, int c, double x) {
        if (stored_[at(r, c)]) {
            value_[at(r, c)] = zero_argument(x) ? 0.0 : x;
        } else if (!zero_argument(x)) {
            stored_[at(r, c)] = 1;
            value_[at(r, c)] = x;
        }
    }
    double negate(int r, int c) {
        if (!stored_[at(r, c)]) return 0.0;
        value_[at(r, c)] = -value_[at(r, c)];
        return reads(value_[at(r, c)]);
    }
    void subtract(int r, int c, double x) {
        if (zero_argument(x)) return;
        if (stored_[at(r, c)]) {
            value_[at(r, c)] = reads(value_[at(r, c)] + -x);
        } else {
            stored_[at(r, c)] = 1;
            value_[at(r, c)] = -x;
        }
    }
    void divide_range(int r, int c1, int c2, double d) {
        if (zero_argument(d)) return;
        for (int c = c1; c <= c2; ++c) {
            if (!stored_[at(r, c)]) continue;
            double& v = value_[at(r, c)];
            v = std::fabs(v) <= THRESHOLD ? 0.0 : reads(v / d);
        }
    }
    // Column by column, as the rule is written.
    void update_row(int t, int s, int c1, int c2, double f) {
        if (zero_argument(f)) return;
        for (int c = c1; c <= c2; ++c) {
            if (!stored_[at(s, c)]) continue;
            const double v = value_[at(s, c)];
            if (std::fabs(v) <= THRESHOLD) continue;
            double w = v * f;
            if (std::fabs(w) <= THRESHOLD) continue;
            w = -w;
            if (stored_[at(t, c)]) {
                value_[at(t, c)] = reads(value_[at(t, c)] + w);
            } else {
                stored_[at(t, c)] = 1;
                value_[at(t, c)] = w;
            }
        }
    }
    std::vector<std::pair<int, double>> visible(int r) const {
        std::vector<std::pair<int, double>> out;
        for (int c = 0; c < cols_; ++c)
            if (stored_[at(r, c)] && std::fabs(value_[at(r, c)]) > THRESHOLD) out.emplace_back(c, value_[at(r, c)]);
        return out;
    }
    int count() const {
        int n = 0;
        for (char s : stored_) n += s;
        return n;
    }
    // VX.MAT as this matrix must leave it: laid out from the file format, the
    // values in IEEE form or as program doubles of the system's number forms.
    std::vector<uint8_t> file(bool ieee) const {
        std::vector<uint8_t> f;
        append_word(f, 0);
        append_word(f, static_cast<uint16_t>(rows_));
        append_word(f, static_cast<uint16_t>(cols_));
        append_word(f, static_cast<uint16_t>(count()));
        int n = 0;
        append_word(f, 0);
        for (int r = 0; r < rows_; ++r) {
            for (int c = 0; c < cols_; ++c) n += stored_[at(r, c)];
            append_word(f, static_cast<uint16_t>(n));
        }
        f.resize(f.size() + 20, 0);  // scratch slot and entry slot 0
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < cols_; ++c) {
                if (!stored_[at(r, c)]) continue;
                append_word(f, static_cast<uint16_t>(c + 1));
                const double v = value_[at(r, c)];
                std::vector<uint8_t> bytes;
                if (ieee) {
                    bytes = ieee_bytes(v);
                } else {
                    const ProgramDouble p = to_program_double(v);
                    bytes.assign(p.begin(), p.end());
                    if (v == 0 && std::signbit(v)) bytes[6] = 0x80;  // a negated zero keeps its sign bit
                }
                f.insert(f.end(), bytes.begin(), bytes.end());
            }
        return f;
    }
    double magnitude(int r, int c) const { return stored_[at(r, c)] ? std::fabs(value_[at(r, c)]) : 0.0; }
    int rows() const { return rows_; }
    int cols() const { return cols_; }

private:
    size_t at(int r, int c) const { return static_cast<size_t>(r) * cols_ + c; }
    int rows_, cols_;
    std::vector<double> value_;
    std::vector<char> stored_;
};

struct RandomCase {
    const char* name;
    uint8_t flag;
    int rows;
    int cols;
    int operations;
    unsigned seed;
};

class MatrixRandom : public MatrixDrive, public ::testing::WithParamInterface<RandomCase> {
protected:
    // Runs the sequence of the case and checks the file it leaves.
    void run();
    void check_everything(const DenseStore& ref, int step);
};

void MatrixRandom::check_everything(const DenseStore& ref, int step) {
    ASSERT_EQ(matrix_entry_count(), ref.count()) << "step " << step;
    for (int r = 0; r < ref.rows(); ++r) {
        for (int c = 0; c < ref.cols(); ++c) {
            double v = -7;
            matrix_get(static_cast<int16_t>(r), static_cast<int16_t>(c), v);
            ASSERT_EQ(v, ref.get(r, c)) << "step " << step << " element " << r << "," << c;
        }
        std::vector<std::pair<int, double>> seen;
        int16_t col = -1;
        double v = 0;
        for (int guard = 0; guard <= ref.cols(); ++guard) {
            matrix_next(static_cast<int16_t>(r), col, v);
            if (col == -1) break;
            seen.emplace_back(col, v);
        }
        ASSERT_EQ(seen, ref.visible(r)) << "step " << step << " walk of row " << r;
    }
}

void MatrixRandom::run() {
    const RandomCase& rc = GetParam();
    write_service_image(rc.flag);
    EXPECT_EQ(open_store(rc.rows - 1, rc.cols - 1, THRESHOLD), 0);
    DenseStore ref(rc.rows, rc.cols);
    std::mt19937 rng(rc.seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const std::vector<double> values = {1,   -1,    2,     -3,    0.5,   -0.25, 7,     4.75,  -6.5, 0.1, 0,
                                        1e-31, -1e-31, 1e-30, -1e-30, 2.5e-30, 3e-30, 1e-20, std::ldexp(1.0, -127)};
    const std::vector<double> factors = {1, -1, 0.5, 2, -0.75, 0.25, 1.0 / 3, 1e-11, 0, std::ldexp(1.0, -127)};
    const std::vector<double> divisors = {2, -4, 0.5, 3, 1, -1, 0, 1e10};

    // the walk of the reference: row, its visible entries and the next index
    bool walking = false;
    int walk_row = 0;
    size_t walk_index = 0;
    std::vector<std::pair<int, double>> walk_list;
    int16_t walk_col = -1;

    for (int step = 0; step < rc.operations; ++step) {
        const int r = pick(rc.rows);
        const int c = pick(rc.cols);
        const int16_t r16 = static_cast<int16_t>(r);
        const int16_t c16 = static_cast<int16_t>(c);
        const int kind = pick(100);
        if (kind < 12) {
            // matrix_next: go on with the column received, restart with -1, or another row
            const int how = pick(4);
            int16_t col = walking && how < 2 ? walk_col : -1;
            const int row = walking && how < 3 ? walk_row : r;
            if (!(walking && row == walk_row && col >= -1)) {
                walking = true;
                walk_row = row;
                walk_list = ref.visible(row);
                walk_index = 0;
            }
            double v = -5;
            matrix_next(static_cast<int16_t>(row), col, v);
            if (walk_index < walk_list.size()) {
                EXPECT_EQ(col, walk_list[walk_index].first) << "step " << step;
                EXPECT_EQ(v, walk_list[walk_index].second) << "step " << step;
                ++walk_index;
            } else {
                EXPECT_EQ(col, -1) << "step " << step;
                EXPECT_EQ(v, 0.0);
                walking = false;
            }
            walk_col = col;
            continue;
        }
        walking = false;
        if (kind < 40) {
            const double x = values[pick(static_cast<int>(values.size()))];
            matrix_put(r16, c16, x);
            ref.put(r, c, x);
        } else if (kind < 52) {
            double v = -9;
            matrix_get(r16, c16, v);
            EXPECT_EQ(v, ref.get(r, c)) << "step " << step;
        } else if (kind < 58) {
            double v = -9;
            matrix_negate(r16, c16, v);
            EXPECT_EQ(v, ref.negate(r, c)) << "step " << step;
        } else if (kind < 68) {
            const double x = values[pick(static_cast<int>(values.size()))];
            matrix_subtract(r16, c16, x);
            ref.subtract(r, c, x);
        } else if (kind < 76) {
            const int c2 = c + pick(rc.cols - c);
            const double d = divisors[pick(static_cast<int>(divisors.size()))];
            matrix_divide_range(r16, c16, static_cast<int16_t>(c2), d);
            ref.divide_range(r, c, c2, d);
        } else if (kind < 96) {
            const int s = pick(rc.rows);
            const int c2 = c + pick(rc.cols - c);
            const double f = factors[pick(static_cast<int>(factors.size()))];
            matrix_update_row(r16, static_cast<int16_t>(s), c16, static_cast<int16_t>(c2), f);
            ref.update_row(r, s, c, c2, f);
        } else if (kind < 98) {
            matrix_close();
            EXPECT_EQ(open_store(rc.rows - 1, rc.cols - 1, THRESHOLD), 0);
        } else {
            check_everything(ref, step);
            if (::testing::Test::HasFatalFailure()) return;
        }
        // keep the values in a modest range: a large element is put back to 1
        for (int rr = 0; rr < rc.rows; ++rr)
            for (int cc = 0; cc < rc.cols; ++cc)
                if (ref.magnitude(rr, cc) > 1e6) {
                    matrix_put(static_cast<int16_t>(rr), static_cast<int16_t>(cc), 1.0);
                    ref.put(rr, cc, 1.0);
                }
    }
    check_everything(ref, rc.operations);
    EXPECT_FALSE(matrix_overflowed());
    matrix_close();
    EXPECT_EQ(store_bytes(), ref.file(rc.flag == COPROCESSOR_IEEE));
}

TEST_P(MatrixRandom, AgreesWithTheDenseReferenceAndWritesItsFile) { run(); }

INSTANTIATE_TEST_SUITE_P(
    Sequences, MatrixRandom,
    ::testing::Values(RandomCase{"ieee_small", COPROCESSOR_IEEE, 6, 12, 4000, 11},
                      RandomCase{"program_small", COPROCESSOR_NONE, 6, 12, 4000, 11},
                      RandomCase{"ieee_wide", COPROCESSOR_IEEE, 20, 40, 3000, 23},
                      RandomCase{"program_wide", COPROCESSOR_NONE, 20, 40, 3000, 23},
                      // rows of several blocks of 64 columns that fill up: row
                      // updates over whole blocks at once
                      RandomCase{"ieee_blocks", COPROCESSOR_IEEE, 8, 150, 6000, 31},
                      RandomCase{"program_blocks", COPROCESSOR_NONE, 8, 150, 6000, 31}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx::test

namespace vx::test {
namespace {

// Row updates over whole blocks of 64 columns, with every rule met in one
// block: source entries at or below the threshold and products at or below
// it give no term, a stored zero gives none, sums at or below the threshold
// (of either sign) become 0, exact cancellation keeps the entry as 0, absent
// targets take the term, absent sources leave the target alone.
class MatrixWholeBlocks : public MatrixDrive, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(MatrixWholeBlocks, UpdateRowAppliesEveryRuleInEveryLane) {
    write_service_image(GetParam());
    ASSERT_EQ(open_store(3, 199, THRESHOLD), 0);
    DenseStore ref(4, 200);
    auto both_put = [&](int r, int c, double v) {
        matrix_put(static_cast<int16_t>(r), static_cast<int16_t>(c), v);
        ref.put(r, c, v);
    };
    // Row 0 the source, row 1 the target, column by column (c % 16) a case;
    // 0 marks an absent element.
    struct Lane {
        double source;
        double target;
    };
    const Lane lanes[16] = {
        {1, 3},          {-2, 0},                       // a sum; an absent target
        {0.5, 0.5},      {1e-31, 5},                    // cancellation to 0; a source at or below the threshold
        {-1e-30, 2},     {2.5e-30, 3e-30},              // a source at the threshold; a tiny positive sum
        {-2.5e-30, -3e-30}, {3, 3.0000000000000004},    // a tiny negative sum; a last-bit difference
        {1e-20, 4},      {-1, 6},                       // a product at or below the threshold with 1E-11; a stored zero source
        {7, 0},          {-7, -7},
        {0.25, 1e10},    {1e10, 1},
        {-1e-10, -1e-10}, {0, 2},                       // an absent source
    };
    for (int c = 0; c < 200; ++c) {
        const Lane& lane = lanes[c % 16];
        if (c < 192 && lane.source != 0) both_put(0, c, lane.source);
        if (lane.target != 0) both_put(1, c, lane.target);
        both_put(2, c, lane.target == 0 ? 1.5 : lane.target);
    }
    for (int c = 9; c < 192; c += 16) both_put(0, c, 0.0);  // stored, now 0
    const double factors[] = {1.0, -1.0, 1e-11, 0.5};
    for (double f : factors) {
        matrix_update_row(1, 0, 0, 199, f);
        ref.update_row(1, 0, 0, 199, f);
        matrix_update_row(3, 0, 64, 127, f);  // an empty row, one whole block
        ref.update_row(3, 0, 64, 127, f);
        matrix_update_row(2, 2, 0, 199, f);
        ref.update_row(2, 2, 0, 199, f);
        matrix_update_row(1, 0, 3, 130, -f);  // partial first and last blocks
        ref.update_row(1, 0, 3, 130, -f);
    }
    ASSERT_EQ(matrix_entry_count(), ref.count());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 200; ++c) {
            double v = -1;
            matrix_get(static_cast<int16_t>(r), static_cast<int16_t>(c), v);
            ASSERT_EQ(v, ref.get(r, c)) << r << "," << c;
        }
    matrix_close();
    EXPECT_EQ(store_bytes(), ref.file(GetParam() == COPROCESSOR_IEEE));
}

INSTANTIATE_TEST_SUITE_P(Encodings, MatrixWholeBlocks, ::testing::Values(COPROCESSOR_IEEE, COPROCESSOR_NONE),
                         [](const auto& info) { return info.param == COPROCESSOR_IEEE ? "ieee" : "program"; });

}  // namespace
}  // namespace vx::test
