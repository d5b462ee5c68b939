// Paging: with a page of 3 entries, an insertion into a full page ripples one
// entry through every later full page, and the file comes out as with a large page.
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

// Rows 0..3, columns 0..9. Ten entries: with P = 3 the pages hold the entry
// numbers {1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10}: pages 0 to 2 full, page 3 not.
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

std::vector<uint8_t> slots_of(const std::vector<uint8_t>& file, int first, int last) {
    const size_t from = 8 + 20 + 10 * static_cast<size_t>(first);
    const size_t to = 8 + 20 + 10 * static_cast<size_t>(last + 1);
    return std::vector<uint8_t>(file.begin() + static_cast<long>(from), file.begin() + static_cast<long>(to));
}

class MatrixPagingTest : public MatrixDrive {
protected:
    void fill(uint16_t paragraphs) {
        std::filesystem::remove(store_path());
        write_service_image(COPROCESSOR_IEEE, paragraphs);
        ASSERT_EQ(open_store(3, 9), 0);
        for (const Element& e : TEN_ENTRIES)
            matrix_put(static_cast<int16_t>(e.row), static_cast<int16_t>(e.col), e.value);
        matrix_close();
        ASSERT_EQ(open_store(3, 9), 0);  // page 0 current and not modified
    }
};

TEST_F(MatrixPagingTest, InsertionIntoAFullPageRipplesOneEntryThroughEachLaterPage) {
    fill(PAGE_OF_3_PARAGRAPHS);
    ASSERT_EQ(matrix_paging().page_capacity, 3);
    EXPECT_EQ(store_bytes(), expected_file(TEN_ENTRIES));
    const MatrixPaging before = matrix_paging();

    matrix_put(0, 3, 99.0);  // becomes entry 2 in the full page 0

    // pages 1, 2 and 3 were each read and written once, straight away
    const MatrixPaging after = matrix_paging();
    EXPECT_EQ(after.page_reads - before.page_reads, 3);
    EXPECT_EQ(after.page_writes - before.page_writes, 3);
    // old entries 2..10, now in slots 3..11
    const std::vector<uint8_t> expected_pages = slots_of(expected_file(TEN_ENTRIES), 2, 10);
    EXPECT_EQ(slots_of(store_bytes(), 3, 11), expected_pages);  // each page begins with its predecessor's last

    EXPECT_EQ(matrix_entry_count(), 11);
    // every row still lists its entries in increasing column order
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
    const std::vector<uint8_t> small_page_file = store_bytes();
    EXPECT_EQ(small_page_file, expected_file(all));

    // the same work with a large page writes the same file
    fill(LARGE_PAGE_PARAGRAPHS);
    matrix_put(0, 3, 99.0);
    matrix_close();
    EXPECT_EQ(store_bytes(), small_page_file);
}

TEST_F(MatrixPagingTest, RowUpdateInsertingSeveralEntriesAcrossPagesWritesTheSameFile) {
    std::vector<std::vector<uint8_t>> files;
    for (uint16_t paragraphs : {uint16_t{2}, PAGE_OF_3_PARAGRAPHS, uint16_t{4}, LARGE_PAGE_PARAGRAPHS}) {
        fill(paragraphs);
        matrix_put(0, 9, 2.0);
        matrix_update_row(1, 0, 0, 9, 1.0);  // row 1 gains columns 5 and 9
        matrix_update_row(0, 3, 0, 9, -1.0); // row 0 gains column 1
        matrix_update_row(2, 2, 0, 9, 0.5);  // with itself: no new entries
        matrix_update_row(3, 1, 0, 9, 2.0);  // row 3 gains 2, 5, 9 and changes 0, 1
        EXPECT_EQ(matrix_entry_count(), 17);
        double v = 0;
        matrix_get(3, 9, v);
        EXPECT_EQ(v, 4.0);  // 0 - 2 x (0 - 1 x 2)
        matrix_get(0, 1, v);
        EXPECT_EQ(v, 32.0);
        matrix_close();
        files.push_back(store_bytes());
    }
    for (size_t i = 1; i < files.size(); ++i) EXPECT_EQ(files[i], files[0]) << "page case " << i;
}

}  // namespace
}  // namespace vx::test
