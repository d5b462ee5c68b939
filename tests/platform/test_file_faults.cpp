// Injected file faults (VX_FAULT): which operation fails, with which number,
// on which file, in which program; a setting that does not read injects
// nothing; a refused write or open leaves the file as it was.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tests/support/errors.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

using vx::test::error_number_of;

struct FileFaults : ::testing::Test {
    vx::test::TempDir dir{"faults"};
    // Initialized from dir, so it has to be declared after it.
    fs::path c = dir.path();
    void SetUp() override {
        ::setenv("VX_DRIVE_C", c.c_str(), 1);
        // Four bytes, which make two records of length 2 for the read test.
        vx::test::write_file(c / "OLD.ML", "kept");
    }
    // The variable is removed before the reset, so that no setting carries over into the next
    // test.
    void TearDown() override {
        ::unsetenv("VX_FAULT");
        vx::reset_file_faults();
        vx::close_all_files();
    }
    // The reset makes the new value take effect and starts the counting of operations again at
    // one.
    void set_faults(const char* value) {
        ::setenv("VX_FAULT", value, 1);
        vx::reset_file_faults();
    }
    std::string get(const std::string& name) { return vx::test::read_file(c / name); }
};

// Runs five writes (a line each) to C:\OUT.TXT; the error number each raised.
std::vector<int> five_writes() {
    // The file is created outside error_number_of, so an open fault would escape from this
    // function; the settings used with it name only reads and writes.
    vx::TextWriter w;
    w.create("C:\\OUT.TXT");
    std::vector<int> numbers;
    for (int i = 0; i < 5; ++i) numbers.push_back(error_number_of([&] { w.write("x\r\n"); }));
    return numbers;
}

TEST_F(FileFaults, TheNthWriteFailsAndWithPlusEveryLaterOne) {
    struct Case {
        const char* setting;
        std::vector<int> numbers;
    };
    // A setting reads operation, count, error number and optionally a part of the file name,
    // matched ignoring case. Failed operations count too: in "write:1:57,write:4:61" the fourth
    // write fails although the first already did. A plus makes the fault last, so 2+ hits writes
    // two to five.
    const Case cases[] = {
        {"", {0, 0, 0, 0, 0}},
        {"write:3:61", {0, 0, 61, 0, 0}},
        {"write:2+:61", {0, 61, 61, 61, 61}},
        {"write:1:57,write:4:61", {57, 0, 0, 61, 0}},
        {"write:2:61:OUT.TXT", {0, 61, 0, 0, 0}},
        {"write:2:61:.txt", {0, 61, 0, 0, 0}},
        {"write:1:61:OTHER.TXT", {0, 0, 0, 0, 0}},
        {"read:1:57", {0, 0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.setting);
        set_faults(k.setting);
        EXPECT_EQ(five_writes(), k.numbers);
    }
    // Each write that failed left nothing: three of five lines were written.
    set_faults("write:2:61,write:4:61");
    five_writes();
    EXPECT_EQ(get("OUT.TXT"), "x\r\nx\r\nx\r\n");
}

TEST_F(FileFaults, OpensAndReadsOfEachKindOfFile) {
    // Opens are counted across the kinds of file: the record file's open is the first, the
    // whole-file read makes the second and fails, and the third passes.
    set_faults("open:2:53");
    vx::RecordFile r;
    EXPECT_EQ(error_number_of([&] { r.open_read("C:\\OLD.ML", 2); }), 0);
    EXPECT_EQ(error_number_of([] { vx::read_whole_file("C:\\OLD.ML"); }), 53);
    EXPECT_EQ(error_number_of([] { vx::read_whole_file("C:\\OLD.ML"); }), 0);

    // r is still open from above; only the counts start again. The fault hits the second read, so
    // the text reader's reads come after it.
    set_faults("read:2:57");
    EXPECT_EQ(error_number_of([&] { r.read_record(1); }), 0);
    EXPECT_EQ(error_number_of([&] { r.read_record(2); }), 57);
    vx::TextReader t;
    EXPECT_EQ(error_number_of([&] { t.open("C:\\OLD.ML"); }), 0);

    // The error comes out of open itself, which shows that TextReader already reads there.
    set_faults("read:1:62");
    EXPECT_EQ(error_number_of([&] { t.open("C:\\OLD.ML"); }), 62);
    // The one open file is r.
    EXPECT_EQ(vx::open_file_count(), 1);  // the whole-file read left no file open
}

TEST_F(FileFaults, AFailedOpenForWritingLeavesTheOldFile) {
    set_faults("open:1:61:.ML");
    vx::TextWriter w;
    EXPECT_EQ(error_number_of([&] { w.create("C:\\OLD.ML"); }), 61);
    EXPECT_FALSE(w.is_open());
    // The old contents survive because the fault strikes before the file is emptied.
    EXPECT_EQ(get("OLD.ML"), "kept");
    EXPECT_EQ(vx::open_file_count(), 0);
}

TEST_F(FileFaults, AProgramNameLimitsTheFaultToThatProgram) {
    char name[] = "test";
    char* argv[] = {name, nullptr};
    vx::set_program_identity("VX-GEN", 1, argv);
    // The part for VX-OPT is passed over, and vx-gen matches the identity VX-GEN ignoring case, so
    // only the second write fails.
    set_faults("VX-OPT/write:1:61,vx-gen/write:2:57");
    EXPECT_EQ(five_writes(), (std::vector<int>{0, 57, 0, 0, 0}));
}

TEST_F(FileFaults, ASettingThatDoesNotReadInjectsNothing) {
    // Counts start at 1 and error numbers run from 1 to 255, so 0 and 256 are refused. In the last
    // setting one unreadable part also cancels the good one before it.
    for (const char* setting : {"write", "write:0:61", "write:1:0", "write:1:256", "erase:1:61", "write:x:61",
                                "write:1:61:", "write:1:61:A:B", "/write:1:61", "write:1:61,bad"}) {
        SCOPED_TRACE(setting);
        set_faults(setting);
        // Capturing starts after set_faults, so the message has to come during the writes, when
        // the setting is read.
        testing::internal::CaptureStderr();
        EXPECT_EQ(five_writes(), (std::vector<int>{0, 0, 0, 0, 0}));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("no fault injected"), std::string::npos);
    }
}

}  // namespace
