// Insertions amid a filled store: every row keeps its entries in column order,
// and the file lists them in row order, as laid out by hand.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "matrix/matrix.h"
#include "tests/matrix/matrix_fixture.h"

namespace vx::test {
namespace {

struct Element {
    int row;
    int col;
    double value;
};

// Rows 0..3, columns 0..9: ten entries.
const std::vector<Element> TEN_ENTRIES = {
    {0, 0, 1}, {0, 5, 6}, {1, 0, 11}, {1, 1, 12}, {1, 2, 13}, {2, 0, 21}, {2, 1, 22}, {2, 2, 23}, {3, 0, 31}, {3, 1, 32},
};

// VX.MAT of R = 4, C = 10 (T = 20) holding `entries` in row order, laid out
// from the file format: header, row table, zero scratch slot and slot 0, entries.
std::vector<uint8_t> expected_file(const std::vector<Element>& entries) {
    std::vector<uint8_t> f;
    append_word(f, 0);
    append_word(f, 4);
    append_word(f, 10);
    append_word(f, static_cast<uint16_t>(entries.size()));
    int count = 0;
    append_word(f, 0);
    for (int r = 0; r < 4; ++r) {
        for (const Element& e : entries) count += e.row == r;
        append_word(f, static_cast<uint16_t>(count));
    }
    f.resize(f.size() + 20, 0);
    for (const Element& e : entries) {
        append_word(f, static_cast<uint16_t>(e.col + 1));
        const std::vector<uint8_t> v = ieee_bytes(e.value);
        f.insert(f.end(), v.begin(), v.end());
    }
    return f;
}

class MatrixInsertion : public MatrixDrive {
protected:
    void fill() {
        write_service_image(COPROCESSOR_IEEE);
        ASSERT_EQ(open_store(3, 9), 0);
        for (const Element& e : TEN_ENTRIES)
            matrix_put(static_cast<int16_t>(e.row), static_cast<int16_t>(e.col), e.value);
        matrix_close();
        ASSERT_EQ(open_store(3, 9), 0);
    }
};

TEST_F(MatrixInsertion, AnEntryInsertedInTheFirstRowKeepsEveryRowInOrder) {
    fill();
    EXPECT_EQ(store_bytes(), expected_file(TEN_ENTRIES));

    matrix_put(0, 3, 99.0);  // becomes entry 2: every later entry moves up one slot in the file

    EXPECT_EQ(matrix_entry_count(), 11);
    const std::vector<std::vector<int>> columns = {{0, 3, 5}, {0, 1, 2}, {0, 1, 2}, {0, 1}};
    for (int r = 0; r < 4; ++r) {
        std::vector<int> seen;
        int16_t col = -1;
        double v = 0;
        for (matrix_next(static_cast<int16_t>(r), col, v); col != -1; matrix_next(static_cast<int16_t>(r), col, v))
            seen.push_back(col);
        EXPECT_EQ(seen, columns[r]) << "row " << r;
    }
    matrix_close();

    std::vector<Element> all = TEN_ENTRIES;
    all.insert(all.begin() + 1, Element{0, 3, 99.0});
    EXPECT_EQ(store_bytes(), expected_file(all));
}

TEST_F(MatrixInsertion, RowUpdatesInsertingSeveralEntriesWriteTheRowsInOrder) {
    fill();
    matrix_put(0, 9, 2.0);
    matrix_update_row(1, 0, 0, 9, 1.0);   // row 1 gains columns 5 and 9
    matrix_update_row(0, 3, 0, 9, -1.0);  // row 0 gains column 1
    matrix_update_row(2, 2, 0, 9, 0.5);   // with itself: no new entries
    matrix_update_row(3, 1, 0, 9, 2.0);   // row 3 gains 2, 5, 9 and changes 0, 1
    EXPECT_EQ(matrix_entry_count(), 17);
    double v = 0;
    matrix_get(3, 9, v);
    EXPECT_EQ(v, 4.0);  // 0 - 2 x (0 - 1 x 2)
    matrix_get(0, 1, v);
    EXPECT_EQ(v, 32.0);
    matrix_close();
    const std::vector<Element> expected = {
        {0, 0, 32}, {0, 1, 32}, {0, 5, 6},   {0, 9, 2},                                // row 0 + row 3
        {1, 0, 10}, {1, 1, 12}, {1, 2, 13},  {1, 5, -6}, {1, 9, -2},                   // row 1 - row 0
        {2, 0, 10.5}, {2, 1, 11}, {2, 2, 11.5},                                        // row 2 / 2
        {3, 0, 11}, {3, 1, 8}, {3, 2, -26}, {3, 5, 12}, {3, 9, 4},                    // row 3 - 2 x row 1
    };
    EXPECT_EQ(store_bytes(), expected_file(expected));
}

}  // namespace
}  // namespace vx::test
