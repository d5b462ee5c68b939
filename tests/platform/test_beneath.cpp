// Host files beneath a folder: a name is read, made or written only beneath
// its folder, never through a link on the way or in its place, and a write
// replaces the file whole through a temporary file that never stays behind.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/beneath.h"

namespace fs = std::filesystem;

namespace {

// Puts a small tree of real files, folders and symbolic links before the calls that classify,
// read, write and make names beneath a root. The fixture builds that tree anew for each test, and
// a table takes one name at a time through classify, read and write, in that order. Results are
// then checked on the disk through std::filesystem and plain streams, so a wrong answer from the
// tested calls cannot hide itself.
std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// root/ holds SUB/FILE, LINKFILE -> OUT/VICTIM, LINKDIR -> OUT; OUT/ is
// outside the root.
struct Beneath : ::testing::Test {
    fs::path top, root, out;
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "vxbeneath-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        top = tmpl;
        root = top / "root";
        out = top / "OUT";
        fs::create_directories(root / "SUB");
        fs::create_directories(out);
        // The unnamed stream closes at the end of the statement, so the bytes are in the file
        // before a test reads it.
        std::ofstream(root / "SUB" / "FILE", std::ios::binary) << "inside\n";
        std::ofstream(out / "VICTIM", std::ios::binary) << "outside\n";
        fs::create_symlink(out / "VICTIM", root / "LINKFILE");
        fs::create_symlink(out, root / "LINKDIR");
    }
    void TearDown() override { fs::remove_all(top); }
    // Nothing outside was touched, and no temporary file stays in the root.
    void expect_outside_untouched() const {
        EXPECT_EQ(contents(out / "VICTIM"), "outside\n");
        // OUT starts with VICTIM alone; a NEW written through LINKDIR would make the count 2.
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
        // The iterator lists LINKDIR but does not enter it, since directory links are not followed
        // by default.
        for (const auto& e : fs::recursive_directory_iterator(root))
            EXPECT_EQ(e.path().filename().string().find(".new"), std::string::npos) << e.path();
    }
};

struct NameCase {
    const char* name;
    vx::Beneath kind;
    bool readable;
    bool writable;
    // Empty in rows where both calls succeed.
    const char* refusal;  // a part of the reason a read or a write gives
};

TEST_F(Beneath, EachNameIsReadAndWrittenOnlyBeneathItsFolder) {
    const NameCase cases[] = {
        {"SUB/FILE", vx::Beneath::file, true, true, ""},
        {"SUB/NEW", vx::Beneath::missing, false, true, "No such file"},
        {"SUB", vx::Beneath::folder, false, false, "is no regular file"},
        {"LINKFILE", vx::Beneath::link, false, false, "LINKFILE: is a symbolic link"},
        {"LINKDIR/VICTIM", vx::Beneath::link, false, false, "LINKDIR: is a symbolic link, not followed"},
        {"LINKDIR/NEW", vx::Beneath::link, false, false, "LINKDIR: is a symbolic link, not followed"},
        {"../OUT/VICTIM", vx::Beneath::other, false, false, "climbs out of the folder"},
        {"NOSUCH/FILE", vx::Beneath::missing, false, false, "NOSUCH: no such folder"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vx::what_is_beneath(root, c.name), c.kind);
        std::string bytes, error;
        EXPECT_EQ(vx::read_beneath(root, c.name, bytes, error), c.readable) << error;
        if (c.readable) {
            // Must come before the write, which replaces these bytes. A missing name's failed read
            // is held to the false result alone, not to its reason.
            EXPECT_EQ(bytes, contents(root / c.name));
        } else if (c.kind != vx::Beneath::missing) {
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        }
        // Without this, a reason left by the read could pass for the write's own.
        error.clear();
        EXPECT_EQ(vx::write_beneath(root, c.name, "written\n", 0640, error), c.writable) << error;
        if (c.writable) {
            EXPECT_EQ(contents(root / c.name), "written\n");
            // 0640 is owner read and write plus group read. SUB/FILE existed before with the mode
            // its stream gave it, so the row also shows that a replaced file takes the mode passed
            // in.
            EXPECT_EQ(fs::status(root / c.name).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        } else {
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        }
        expect_outside_untouched();
    }
}

TEST_F(Beneath, FoldersAreMadeBeneathTheRootAndALinkOnTheWayIsRefused) {
    std::string error;
    EXPECT_TRUE(vx::make_folders_beneath(root, "A/B/C", error)) << error;
    EXPECT_TRUE(fs::is_directory(root / "A" / "B" / "C"));
    EXPECT_TRUE(vx::make_folders_beneath(root, "A/B", error)) << "folders that are there already: " << error;
    EXPECT_FALSE(vx::make_folders_beneath(root, "LINKDIR/NEW", error));
    EXPECT_NE(error.find("LINKDIR: is a symbolic link, not followed"), std::string::npos) << error;
    // FILE is a regular file in the middle of the path, and the reason names that part, not X.
    EXPECT_FALSE(vx::make_folders_beneath(root, "SUB/FILE/X", error));
    EXPECT_NE(error.find("FILE: is no folder"), std::string::npos) << error;
    EXPECT_FALSE(vx::make_folders_beneath(root, "../OUT/X", error));
    expect_outside_untouched();
}

}  // namespace
