// VX.MAT byte for byte: what the store writes and what it takes on open.
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "matrix/matrix.h"
#include "tests/matrix/matrix_fixture.h"

namespace vx::test {
namespace {

class MatrixFile : public MatrixDrive {};

// R = 3, C = 4: T = 2 x 4 + 10 = 18; the empty store is 8 + 18 bytes.
TEST_F(MatrixFile, EmptyStoreIsHeaderAndZeroRowTable) {
    write_service_image(COPROCESSOR_IEEE);
    ASSERT_EQ(open_store(2, 3), 0);
    matrix_close();
    std::vector<uint8_t> expected;
    append_bytes(expected, {0x00, 0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00});  // reserved, R, C, N
    append_bytes(expected, {0, 0, 0, 0, 0, 0, 0, 0});                          // row table
    append_bytes(expected, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});                    // scratch slot
    EXPECT_EQ(store_bytes(), expected);
}

struct EncodedExample {
    const char* name;
    uint8_t coprocessor_flag;
    std::array<uint8_t, 8> five;
    std::array<uint8_t, 8> minus_one;
};

class MatrixFileExample : public MatrixDrive, public ::testing::WithParamInterface<EncodedExample> {};

// (row 0, column 2) = 5 and (row 2, column 0) = -1 in a store of 3 rows.
std::vector<uint8_t> example_file(const EncodedExample& enc) {
    std::vector<uint8_t> f;
    append_bytes(f, {0x00, 0x00, 0x03, 0x00, 0x04, 0x00, 0x02, 0x00});  // R 3, C 4, N 2
    append_bytes(f, {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00});  // row table 0 1 1 2
    append_bytes(f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});                    // scratch slot
    append_bytes(f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});                    // entry slot 0
    append_bytes(f, {0x03, 0x00});                                      // entry 1: column number 3
    f.insert(f.end(), enc.five.begin(), enc.five.end());
    append_bytes(f, {0x01, 0x00});                                      // entry 2: column number 1
    f.insert(f.end(), enc.minus_one.begin(), enc.minus_one.end());
    return f;
}

TEST_P(MatrixFileExample, WritesTheHandWrittenFile) {
    write_service_image(GetParam().coprocessor_flag);
    ASSERT_EQ(open_store(2, 3), 0);
    matrix_put(2, 0, -1.0);  // put in the other order: the file keeps row order
    matrix_put(0, 2, 5.0);
    matrix_close();
    EXPECT_EQ(store_bytes(), example_file(GetParam()));
}

TEST_P(MatrixFileExample, ReadsTheHandWrittenFile) {
    write_service_image(GetParam().coprocessor_flag);
    write_store_bytes(example_file(GetParam()));
    ASSERT_EQ(open_store(2, 3), 0);
    EXPECT_EQ(matrix_entry_count(), 2);
    double v = 0;
    matrix_get(0, 2, v);
    EXPECT_EQ(v, 5.0);
    matrix_get(2, 0, v);
    EXPECT_EQ(v, -1.0);
    matrix_get(1, 0, v);
    EXPECT_EQ(v, 0.0);
    int16_t col = -1;
    matrix_next(0, col, v);
    EXPECT_EQ(col, 2);
    matrix_next(0, col, v);
    EXPECT_EQ(col, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, MatrixFileExample,
    ::testing::Values(EncodedExample{"ieee", COPROCESSOR_IEEE, {0, 0, 0, 0, 0, 0, 0x14, 0x40}, {0, 0, 0, 0, 0, 0, 0xF0, 0xBF}},
                      EncodedExample{"program", COPROCESSOR_NONE, {0, 0, 0, 0, 0, 0, 0x20, 0x83}, {0, 0, 0, 0, 0, 0, 0x80, 0x81}},
                      // any flag but 1 means program doubles
                      EncodedExample{"flag2", 2, {0, 0, 0, 0, 0, 0, 0x20, 0x83}, {0, 0, 0, 0, 0, 0, 0x80, 0x81}}),
    [](const auto& info) { return std::string(info.param.name); });

// A header of another shape: an empty store over the old bytes, which stay in
// place past what the new store writes.
TEST_F(MatrixFile, HeaderOfAnotherShapeIsIgnoredAndOldBytesStay) {
    write_service_image(COPROCESSOR_IEEE);
    std::vector<uint8_t> old;
    append_bytes(old, {0x00, 0x00, 0x05, 0x00, 0x04, 0x00, 0x01, 0x00});  // R 5, C 4, N 1
    append_bytes(old, {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00});
    old.resize(old.size() + 20, 0);  // scratch slot, slot 0
    append_bytes(old, {0x02, 0x00, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});      // entry 1: column number 2, 1.0
    append_bytes(old, {0xAA, 0xBB, 0xCC});                              // trailing bytes
    write_store_bytes(old);

    ASSERT_EQ(open_store(2, 3), 0);  // R 3: another shape
    EXPECT_EQ(matrix_entry_count(), 0);
    double v = 1;
    matrix_get(0, 1, v);
    EXPECT_EQ(v, 0.0);
    matrix_close();

    std::vector<uint8_t> expected;
    append_bytes(expected, {0x00, 0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00});
    expected.resize(26, 0);                                        // row table and scratch slot
    expected.insert(expected.end(), old.begin() + 26, old.end());  // not truncated
    EXPECT_EQ(store_bytes(), expected);
}

TEST_F(MatrixFile, ColumnCountDifferingIsAnotherShapeToo) {
    write_service_image(COPROCESSOR_IEEE);
    write_store_bytes(example_file({"ieee", 1, {0, 0, 0, 0, 0, 0, 0x14, 0x40}, {0, 0, 0, 0, 0, 0, 0xF0, 0xBF}}));
    ASSERT_EQ(open_store(2, 4), 0);  // C 5 instead of 4
    EXPECT_EQ(matrix_entry_count(), 0);
}

// A file of the same shape that does not hold together is refused and left as it was.
struct DamagedFile {
    const char* meaning;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> with_row_table(uint16_t n, std::initializer_list<uint16_t> table, int slots) {
    std::vector<uint8_t> f;
    append_bytes(f, {0x00, 0x00, 0x03, 0x00, 0x04, 0x00});
    append_word(f, n);
    for (uint16_t w : table) append_word(f, w);
    f.resize(f.size() + 10 + 10, 0);  // scratch slot, slot 0
    for (int e = 1; e <= slots; ++e) append_bytes(f, {static_cast<uint8_t>(e), 0x00, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
    return f;
}

class MatrixFileDamaged : public MatrixDrive, public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(MatrixFileDamaged, IsRefusedAtOpenAndLeftAlone) {
    write_service_image(COPROCESSOR_IEEE);
    write_store_bytes(GetParam().bytes);
    EXPECT_EQ(open_store(2, 3), 1) << GetParam().meaning;
    double v = 7;
    matrix_get(0, 0, v);  // no store is open
    EXPECT_EQ(v, 0.0);
    matrix_close();
    EXPECT_EQ(store_bytes(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatrixFileDamaged,
    ::testing::Values(
        DamagedFile{"row table decreasing", with_row_table(2, {0, 2, 1, 2}, 2)},
        DamagedFile{"last word not N", with_row_table(2, {0, 1, 1, 1}, 2)},
        DamagedFile{"word 0 not 0", with_row_table(2, {1, 1, 1, 2}, 2)},
        DamagedFile{"too short for its entries", with_row_table(3, {0, 1, 2, 3}, 2)},
        DamagedFile{"entry count beyond the bound", with_row_table(0x8000, {0, 0, 0, 0x8000}, 0)},
        DamagedFile{"row table cut off", std::vector<uint8_t>{0, 0, 3, 0, 4, 0, 0, 0, 0, 0}},
        // two entries of row number 1 with column numbers 2 then 1
        DamagedFile{"columns out of order", [] {
                        auto f = with_row_table(2, {0, 2, 2, 2}, 0);
                        append_bytes(f, {0x02, 0x00, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
                        append_bytes(f, {0x01, 0x00, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
                        return f;
                    }()},
        DamagedFile{"column number beyond C", [] {
                        auto f = with_row_table(1, {0, 1, 1, 1}, 0);
                        append_bytes(f, {0x05, 0x00, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
                        return f;
                    }()}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Values on both sides of the threshold 1E-30, written out by hand in each
// encoding. The threshold is compared as unsigned 16-bit words from the top
// on the magnitude, down to the lowest bit of the stored value.
struct ThresholdFile {
    const char* name;
    uint8_t coprocessor_flag;
    std::vector<std::array<uint8_t, 8>> values;  // of columns 0..5
    std::vector<double> reads;                   // what matrix_get gives for each
};

class MatrixFileThreshold : public MatrixDrive, public ::testing::WithParamInterface<ThresholdFile> {
protected:
    // R = 1, C = 6 (T = 14): row 0 holds the six values in column order.
    std::vector<uint8_t> file_of(const std::vector<std::array<uint8_t, 8>>& values) const {
        std::vector<uint8_t> f;
        append_bytes(f, {0x00, 0x00, 0x01, 0x00, 0x06, 0x00, 0x06, 0x00});  // R 1, C 6, N 6
        append_bytes(f, {0x00, 0x00, 0x06, 0x00});                          // row table 0 6
        f.resize(f.size() + 20, 0);                                         // scratch slot, slot 0
        for (size_t c = 0; c < values.size(); ++c) {
            append_word(f, static_cast<uint16_t>(c + 1));
            f.insert(f.end(), values[c].begin(), values[c].end());
        }
        return f;
    }
};

TEST_P(MatrixFileThreshold, ReadsAtOrBelowAsZeroToTheLastBit) {
    write_service_image(GetParam().coprocessor_flag);
    write_store_bytes(file_of(GetParam().values));
    ASSERT_EQ(open_store(0, 5, 1e-30), 0);
    std::vector<std::pair<int, double>> visible;
    for (int c = 0; c < 6; ++c) {
        double v = -1;
        matrix_get(0, static_cast<int16_t>(c), v);
        EXPECT_EQ(v, GetParam().reads[c]) << "column " << c;
        if (GetParam().reads[c] != 0) visible.emplace_back(c, GetParam().reads[c]);
    }
    std::vector<std::pair<int, double>> walked;
    int16_t col = -1;
    double v = 0;
    for (matrix_next(0, col, v); col != -1; matrix_next(0, col, v)) walked.emplace_back(col, v);
    EXPECT_EQ(walked, visible);

    // a division stores 0 for every value at or below the threshold
    matrix_divide_range(0, 0, 5, 1.0);
    matrix_close();
    const std::vector<uint8_t> f = store_bytes();
    for (int c = 0; c < 6; ++c) {
        if (GetParam().reads[c] != 0) continue;
        const size_t at = 8 + 14 + 10 * static_cast<size_t>(c + 1) + 2;
        EXPECT_EQ(std::vector<uint8_t>(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at) + 8),
                  std::vector<uint8_t>(8, 0))
            << "column " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, MatrixFileThreshold,
    ::testing::Values(
        // IEEE 1E-30 is 39B4 484B FEEB C2A0 (words from the top)
        ThresholdFile{"ieee",
                      COPROCESSOR_IEEE,
                      {{0xA0, 0xC2, 0xEB, 0xFE, 0x4B, 0x48, 0xB4, 0x39},   // the threshold itself
                       {0xA1, 0xC2, 0xEB, 0xFE, 0x4B, 0x48, 0xB4, 0x39},   // one bit above
                       {0xA0, 0xC2, 0xEB, 0xFE, 0x4B, 0x48, 0xB4, 0xB9},   // minus the threshold
                       {0x9F, 0xC2, 0xEB, 0xFE, 0x4B, 0x48, 0xB4, 0x39},   // one bit below
                       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x39},   // 2^-99: top word above, the rest below
                       {0xA0, 0xC2, 0xEB, 0x7E, 0x4B, 0x48, 0xB4, 0x39}},  // a word below with its top bit clear
                      {0.0, 0x1.4484bfeebc2a1p-100, 0.0, 0.0, 0x1p-99, 0.0}},
        // program double 1E-30 is 1D22 425F F75E 1500 (words from the top)
        ThresholdFile{"program",
                      COPROCESSOR_NONE,
                      {{0x00, 0x15, 0x5E, 0xF7, 0x5F, 0x42, 0x22, 0x1D},   // the threshold itself
                       {0x01, 0x15, 0x5E, 0xF7, 0x5F, 0x42, 0x22, 0x1D},   // one bit above: reads as 1E-30 rounded
                       {0x00, 0x15, 0x5E, 0xF7, 0x5F, 0x42, 0xA2, 0x1D},   // minus the threshold
                       {0xFF, 0x14, 0x5E, 0xF7, 0x5F, 0x42, 0x22, 0x1D},   // one bit below
                       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1E},   // 2^-99: top word above, the rest below
                       {0x00, 0x15, 0x5E, 0x77, 0x5F, 0x42, 0x22, 0x1D}},  // a word below with its top bit clear
                      {0.0, 1e-30, 0.0, 0.0, 0x1p-99, 0.0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MatrixFile, ReopenedStoreFindsItsEntriesAndWritesTheSameFile) {
    write_service_image(COPROCESSOR_IEEE);
    ASSERT_EQ(open_store(2, 3), 0);
    matrix_put(0, 2, 5.0);
    matrix_put(2, 0, -1.0);
    matrix_close();
    const std::vector<uint8_t> first = store_bytes();
    ASSERT_EQ(open_store(2, 3), 0);
    EXPECT_EQ(matrix_entry_count(), 2);
    matrix_close();
    EXPECT_EQ(store_bytes(), first);
}

struct OpenFailure {
    const char* meaning;
    bool image;
    int last_row;
    int last_col;
};

class MatrixOpenFailure : public MatrixDrive, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(MatrixOpenFailure, GivesStatusOneAndCreatesNoFile) {
    if (GetParam().image) write_service_image(COPROCESSOR_IEEE);
    EXPECT_EQ(open_store(GetParam().last_row, GetParam().last_col), 1) << GetParam().meaning;
    EXPECT_FALSE(store_exists());
    matrix_put(0, 0, 1.0);  // harmless with no store open
    EXPECT_EQ(matrix_entry_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatrixOpenFailure,
    ::testing::Values(OpenFailure{"no sector 0", false, 2, 3},
                      OpenFailure{"rows beyond a word", true, 32767, 3},
                      OpenFailure{"negative rows", true, -2, 3}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The largest shape a file's words allow: 32767 rows and 32767 columns, one
// entry at the far corner.
TEST_F(MatrixFile, LargestShapeHoldsAnEntryAtItsFarCorner) {
    write_service_image(COPROCESSOR_IEEE);
    ASSERT_EQ(open_store(32766, 32766), 0);
    matrix_put(32766, 32766, 2.0);
    matrix_close();
    const std::vector<uint8_t> f = store_bytes();
    const size_t table_area = 2 * 32768 + 10;
    ASSERT_EQ(f.size(), 8 + table_area + 20);
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 8),
              (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0x7F, 0xFF, 0x7F, 0x01, 0x00}));
    EXPECT_EQ(f[8 + 2 * 32766], 0x00);  // word 32766: no entry before the last row
    EXPECT_EQ(f[8 + 2 * 32767], 0x01);  // word 32767 = N
    EXPECT_EQ(std::vector<uint8_t>(f.end() - 10, f.end()),
              (std::vector<uint8_t>{0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0x00, 0x40}));  // column number 32767: 2
    ASSERT_EQ(open_store(32766, 32766), 0);
    double v = 0;
    matrix_get(32766, 32766, v);
    EXPECT_EQ(v, 2.0);
    int16_t col = -1;
    matrix_next(32766, col, v);
    EXPECT_EQ(col, 32766);
}

// The working memory is the service's figure: the store keeps its own, and
// writes the same file whatever the figure says (even one that left the
// service no room at all).
TEST_F(MatrixFile, WorkingMemoryFigureChangesNothing) {
    std::vector<std::vector<uint8_t>> files;
    for (uint16_t paragraphs : {uint16_t{0}, uint16_t{1}, uint16_t{2}, uint16_t{4096}, SERVICE_PARAGRAPHS}) {
        std::filesystem::remove(store_path());
        write_service_image(COPROCESSOR_IEEE, paragraphs);
        ASSERT_EQ(open_store(2, 3), 0) << paragraphs << " paragraphs";
        matrix_put(2, 0, -1.0);
        matrix_put(0, 2, 5.0);
        matrix_close();
        files.push_back(store_bytes());
    }
    for (const auto& f : files) EXPECT_EQ(f, example_file({"ieee", 1, {0, 0, 0, 0, 0, 0, 0x14, 0x40}, {0, 0, 0, 0, 0, 0, 0xF0, 0xBF}}));
}

}  // namespace
}  // namespace vx::test
