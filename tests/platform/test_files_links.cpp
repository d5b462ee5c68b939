// Links planted in a drive: every way the files open, read, write, rename or
// measure a name refuses a link in place of the file or of a directory on the
// way with run-time error 75, and the file the link points at, outside the
// drive, is left as it was.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "tests/support/errors.h"

namespace fs = std::filesystem;

namespace {

using vx::test::error_number_of;

constexpr const char* OUTSIDE_BYTES = "outside the drive\n";

struct FileLinks : ::testing::Test {
    fs::path top;      // holds the drive's folder and the outside folder
    fs::path c;        // drive C:
    fs::path outside;  // a folder beside the drive, with its file VICTIM
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "vxlinks-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        top = tmpl;
        c = top / "C";
        outside = top / "OUT";
        fs::create_directories(c / "SUB");
        fs::create_directories(outside);
        std::ofstream(outside / "VICTIM", std::ios::binary) << OUTSIDE_BYTES;
        ::setenv("VX_DRIVE_C", c.c_str(), 1);
    }
    void TearDown() override {
        vx::close_all_files();
        fs::remove_all(top);
    }
    std::string outside_file() const {
        std::ifstream in(outside / "VICTIM", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

struct LinkCase {
    const char* name;
    std::function<void(const char*)> use;  // opens the DOS name given
};

// Every way of reaching a file through this layer, each given a DOS name.
const std::vector<LinkCase>& link_cases() {
    static const std::vector<LinkCase> cases = {
        {"record file opened for writing", [](const char* n) { vx::RecordFile f; f.open(n, 16); f.write_record(1, std::vector<uint8_t>(16, 'X')); }},
        {"record file opened for reading", [](const char* n) { vx::RecordFile f; f.open_read(n, 16); (void)f.read_record(1); }},
        {"text file created", [](const char* n) { vx::TextWriter w; w.create(n); w.write_line("OVERWRITTEN"); w.close(); }},
        {"text file appended to", [](const char* n) { vx::TextWriter w; w.append(n); w.write_line("ADDED"); w.close(); }},
        {"text file read", [](const char* n) { vx::TextReader r; r.open(n); }},
        {"byte file opened", [](const char* n) { vx::BinaryFile b; b.open(n, true); b.truncate(0); }},
        {"byte file opened for reading", [](const char* n) { vx::BinaryFile b; b.open_read(n); }},
        {"whole file read", [](const char* n) { (void)vx::read_whole_file(n); }},
    };
    return cases;
}

TEST_F(FileLinks, ALinkInPlaceOfTheFileIsError75AndTheOutsideFileIsUntouched) {
    fs::create_symlink(outside / "VICTIM", c / "VX.SC4");
    for (const LinkCase& k : link_cases()) {
        EXPECT_EQ(error_number_of([&] { k.use("C:\\VX.SC4"); }), 75) << k.name;
        EXPECT_EQ(outside_file(), OUTSIDE_BYTES) << k.name;
        EXPECT_TRUE(fs::is_symlink(c / "VX.SC4")) << k.name;
    }
}

TEST_F(FileLinks, ALinkToAFileThatDoesNotExistYetIsNotCreatedThrough) {
    fs::create_symlink(outside / "NEW", c / "P0001.SCN");
    for (const LinkCase& k : link_cases()) {
        EXPECT_EQ(error_number_of([&] { k.use("C:\\P0001.SCN"); }), 75) << k.name;
        EXPECT_FALSE(fs::exists(outside / "NEW")) << k.name;
    }
}

TEST_F(FileLinks, ALinkedDirectoryOnTheWayIsError75) {
    fs::create_directory_symlink(outside, c / "PLANS");
    for (const LinkCase& k : link_cases()) {
        EXPECT_EQ(error_number_of([&] { k.use("C:\\PLANS\\VICTIM"); }), 75) << k.name;
        EXPECT_EQ(outside_file(), OUTSIDE_BYTES) << k.name;
    }
    EXPECT_EQ(error_number_of([] { vx::delete_file("C:\\PLANS\\VICTIM"); }), 75);
    EXPECT_TRUE(fs::exists(outside / "VICTIM"));
}

TEST_F(FileLinks, ALinkIsNoFileThatExists) {
    fs::create_symlink(outside / "VICTIM", c / "VX.DTA");
    uint64_t size = 0;
    EXPECT_FALSE(vx::file_exists("C:\\VX.DTA"));
    EXPECT_FALSE(vx::file_size_of("C:\\VX.DTA", size));
}

TEST_F(FileLinks, ARenameReplacesALinkAtTheTargetAndLeavesItsFileAlone) {
    // A file renamed into place (the master plan's files) takes the link's
    // name: the link is gone, what it pointed at is as it was.
    fs::create_symlink(outside / "VICTIM", c / "P0001.LIN");
    { vx::TextWriter w; w.create("C:\\P0001.NEW"); w.write_line("PLAN"); }
    vx::rename_file("C:\\P0001.NEW", "C:\\P0001.LIN");
    EXPECT_FALSE(fs::is_symlink(c / "P0001.LIN"));
    EXPECT_EQ(vx::read_whole_file("C:\\P0001.LIN"), "PLAN\r\n");
    EXPECT_EQ(outside_file(), OUTSIDE_BYTES);
}

TEST_F(FileLinks, ARenameThroughALinkedDirectoryIsError75) {
    fs::create_directory_symlink(outside, c / "PLANS");
    { vx::TextWriter w; w.create("C:\\P0001.NEW"); w.write_line("PLAN"); }
    EXPECT_EQ(error_number_of([] { vx::rename_file("C:\\P0001.NEW", "C:\\PLANS\\VICTIM"); }), 75);
    EXPECT_EQ(outside_file(), OUTSIDE_BYTES);
}

TEST_F(FileLinks, FilesAndDirectoriesThatAreNoLinksStillOpen) {
    { vx::TextWriter w; w.create("C:\\SUB\\PLAIN.TXT"); w.write_line("KEPT"); }
    EXPECT_EQ(vx::read_whole_file("C:\\sub\\plain.txt"), "KEPT\r\n");
}

}  // namespace
