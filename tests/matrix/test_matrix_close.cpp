// Closing the store: after the files were closed for a hand-over, and when the
// write fails (a full disk or a device error, injected through the host file
// layer). Nothing of the tableau may be lost without a word.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "matrix/matrix.h"
#include "platform/errors.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "tests/matrix/matrix_fixture.h"

namespace vx::test {
namespace {

// R = 3, C = 4 (T = 18): (row 0, column 2) = 5 and (row 2, column 0) = -1 in IEEE form.
std::vector<uint8_t> two_entry_file() {
    std::vector<uint8_t> f;
    append_bytes(f, {0x00, 0x00, 0x03, 0x00, 0x04, 0x00, 0x02, 0x00});  // R 3, C 4, N 2
    append_bytes(f, {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00});  // row table 0 1 1 2
    f.resize(f.size() + 20, 0);                                         // scratch slot, slot 0
    append_bytes(f, {0x03, 0x00, 0, 0, 0, 0, 0, 0, 0x14, 0x40});        // column number 3: 5
    append_bytes(f, {0x01, 0x00, 0, 0, 0, 0, 0, 0, 0xF0, 0xBF});        // column number 1: -1
    return f;
}

// The same with (row 1, column 3) = 2 added: N 3, row table 0 1 2 3.
std::vector<uint8_t> three_entry_file() {
    std::vector<uint8_t> f;
    append_bytes(f, {0x00, 0x00, 0x03, 0x00, 0x04, 0x00, 0x03, 0x00});
    append_bytes(f, {0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00});
    f.resize(f.size() + 20, 0);
    append_bytes(f, {0x03, 0x00, 0, 0, 0, 0, 0, 0, 0x14, 0x40});
    append_bytes(f, {0x04, 0x00, 0, 0, 0, 0, 0, 0, 0x00, 0x40});  // column number 4: 2
    append_bytes(f, {0x01, 0x00, 0, 0, 0, 0, 0, 0, 0xF0, 0xBF});
    return f;
}

class MatrixClose : public MatrixDrive {
protected:
    void SetUp() override {
        MatrixDrive::SetUp();
        write_service_image(COPROCESSOR_IEEE);
    }
    void TearDown() override {
        inject("");
        MatrixDrive::TearDown();
    }
    // VX_FAULT for this process, counted afresh.
    static void inject(const std::string& setting) {
        if (setting.empty())
            ::unsetenv("VX_FAULT");
        else
            ::setenv("VX_FAULT", setting.c_str(), 1);
        reset_file_faults();
    }
    static double get(int r, int c) {
        double v = 0;
        matrix_get(static_cast<int16_t>(r), static_cast<int16_t>(c), v);
        return v;
    }
    // The run-time error number of a close, or 0 when it went through.
    static int close_error() {
        try {
            matrix_close();
        } catch (const RuntimeError& e) {
            return e.number;
        }
        return 0;
    }
};

TEST_F(MatrixClose, CloseAfterTheFilesWereClosedForAHandOverWritesTheStore) {
    ASSERT_EQ(open_store(2, 3), 0);
    matrix_put(2, 0, -1.0);
    close_all_files();  // as start_program and the abort path do
    EXPECT_EQ(open_file_count(), 0);
    matrix_put(0, 2, 5.0);  // the store is whole in memory and goes on working
    EXPECT_EQ(get(2, 0), -1.0);
    EXPECT_EQ(close_error(), 0);
    EXPECT_EQ(store_bytes(), two_entry_file());
    EXPECT_EQ(open_file_count(), 0);
}

// A store whose file goes next is dropped without a write: the file keeps
// the bytes it had, the store is closed, and no file is left open. A write
// that would fail does not happen.
TEST_F(MatrixClose, DiscardDropsTheStoreAndLeavesTheFileAsItWas) {
    ASSERT_EQ(open_store(2, 3), 0);
    matrix_put(0, 2, 5.0);
    matrix_put(2, 0, -1.0);
    ASSERT_EQ(close_error(), 0);
    ASSERT_EQ(open_store(2, 3), 0);
    EXPECT_EQ(get(0, 2), 5.0);
    matrix_put(1, 3, 2.0);
    inject("write:1+:61:VX.MAT");  // every write to it would fail
    matrix_discard();
    EXPECT_EQ(store_bytes(), two_entry_file());
    EXPECT_EQ(open_file_count(), 0);
    EXPECT_EQ(get(1, 3), 0.0);  // no store open
    EXPECT_EQ(matrix_entry_count(), 0);
    matrix_discard();  // twice: nothing
    inject("");
    ASSERT_EQ(open_store(2, 3), 0);
    EXPECT_EQ(get(1, 3), 0.0);
    EXPECT_EQ(get(0, 2), 5.0);
    EXPECT_EQ(close_error(), 0);
    EXPECT_EQ(store_bytes(), two_entry_file());
}

struct WriteFault {
    const char* meaning;
    const char* setting;
    int error;
    bool spoiled;  // the header could be marked (only the first write failed)
};

class MatrixCloseFault : public MatrixClose, public ::testing::WithParamInterface<WriteFault> {};

// A store of the same shape, opened from its file, gains an entry; the close
// fails. The store stays open and readable as before the close, the file is
// never taken for a tableau again until a close goes through, and then the
// file is whole.
TEST_P(MatrixCloseFault, FailedWriteLeavesTheStoreAsItWasAndReportsTheError) {
    write_store_bytes(two_entry_file());
    ASSERT_EQ(open_store(2, 3), 0);
    matrix_put(1, 3, 2.0);
    inject(GetParam().setting);

    EXPECT_EQ(close_error(), GetParam().error) << GetParam().meaning;
    EXPECT_EQ(matrix_entry_count(), 3);
    EXPECT_EQ(get(0, 2), 5.0);
    EXPECT_EQ(get(1, 3), 2.0);
    EXPECT_EQ(get(2, 0), -1.0);
    int16_t col = -1;
    double v = 0;
    matrix_next(1, col, v);
    EXPECT_EQ(col, 3);
    EXPECT_EQ(v, 2.0);

    std::vector<uint8_t> left = two_entry_file();
    if (GetParam().spoiled) {
        // the entry count FFFFh, beyond the bound
        left[6] = 0xFF;
        left[7] = 0xFF;
    }
    EXPECT_EQ(store_bytes(), left);

    inject("");  // room again
    matrix_put(0, 0, 0.0);  // absent and zero: nothing
    EXPECT_EQ(close_error(), 0);
    EXPECT_EQ(store_bytes(), three_entry_file());
    EXPECT_EQ(open_store(2, 3), 0);
    EXPECT_EQ(get(1, 3), 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MatrixCloseFault,
    ::testing::Values(WriteFault{"disk full at the write", "write:1:61:VX.MAT", ERR_DISK_FULL, true},
                      WriteFault{"device error at the write", "write:1:57:VX.MAT", ERR_DEVICE_IO, true},
                      WriteFault{"disk full for good", "write:1+:61:VX.MAT", ERR_DISK_FULL, false}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(MatrixClose, SpoiledFileIsRefusedByTheNextOpen) {
    ASSERT_EQ(open_store(2, 3), 0);
    matrix_put(0, 2, 5.0);
    inject("write:1:61:VX.MAT");
    EXPECT_EQ(close_error(), ERR_DISK_FULL);
    // what a program that ends here leaves: a header of the shape with the
    // entry count FFFFh, and nothing else (the store's file was new)
    std::vector<uint8_t> left;
    append_bytes(left, {0x00, 0x00, 0x03, 0x00, 0x04, 0x00, 0xFF, 0xFF});
    EXPECT_EQ(store_bytes(), left);
    const std::vector<uint8_t> bytes = store_bytes();
    inject("");
    EXPECT_EQ(close_error(), 0);
    write_store_bytes(bytes);
    EXPECT_EQ(open_store(2, 3), 1);
    EXPECT_EQ(store_bytes(), left);
}

TEST_F(MatrixClose, ReopeningTheFileAtCloseCanFailToo) {
    ASSERT_EQ(open_store(2, 3), 0);
    matrix_put(0, 2, 5.0);
    close_all_files();
    inject("open:1:75:VX.MAT");
    EXPECT_EQ(close_error(), ERR_PATH_ACCESS);
    EXPECT_EQ(get(0, 2), 5.0);
    inject("");
    matrix_put(2, 0, -1.0);
    EXPECT_EQ(close_error(), 0);
    EXPECT_EQ(store_bytes(), two_entry_file());
}

TEST_F(MatrixClose, FailedReadAtOpenIsStatusOneAndTheFileStays) {
    write_store_bytes(two_entry_file());
    inject("read:2:57:VX.MAT");  // the header reads, the rest does not
    EXPECT_EQ(open_store(2, 3), 1);
    EXPECT_EQ(matrix_entry_count(), 0);
    EXPECT_EQ(close_error(), 0);  // nothing is open: nothing written
    EXPECT_EQ(store_bytes(), two_entry_file());
}

}  // namespace
}  // namespace vx::test
