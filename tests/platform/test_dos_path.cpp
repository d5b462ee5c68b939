// DOS names to host paths: drive letters, absent drives, mixed case, and
// names that try to leave their drive.
#include <gtest/gtest.h>

#include <ostream>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/dos_path.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// Parameters show by their name in the test output.
template <class T>
    requires requires(const T& t) { t.name; }
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as the parameter type. The constraint limits it to types with a name member; other
// types keep GoogleTest's own printing.
void PrintTo(const T& t, std::ostream* os) {
    *os << t.name;
}

// Writes by host path without going through the vx file functions, so it can stand for a change
// made by another program. The temporary stream closes at the end of the statement, so the file is
// complete when the next line runs. An existing file is overwritten.
void touch(const fs::path& p, const std::string& text = "x") {
    std::ofstream(p, std::ios::binary) << text;
}

// drive C: and D: side by side with a directory that belongs to neither, and
// a current directory of its own.
struct Drives : ::testing::Test {
    fs::path top;
    fs::path old_cwd;
    // C and D are set, E is unset and F is set but empty, which gives the refusals two different
    // kinds of absent drive. The mixed-case names under C let the tests tell a spelling found on
    // disk from the one in the DOS name.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "vxpath-XXXXXX").string();
        // mkdtemp replaces the X's inside the string itself, so top may be taken from it only
        // after the call.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        top = tmpl;
        fs::create_directories(top / "C" / "Data");
        fs::create_directories(top / "D");
        fs::create_directories(top / "outside");
        fs::create_directories(top / "cwd");
        touch(top / "C" / "Data" / "Plan.txt");
        touch(top / "C" / "readme");
        touch(top / "outside" / "SECRET.TXT", "secret");
        ::setenv("VX_DRIVE_C", (top / "C").c_str(), 1);
        ::setenv("VX_DRIVE_D", (top / "D").c_str(), 1);
        ::unsetenv("VX_DRIVE_E");
        ::setenv("VX_DRIVE_F", "", 1);
        // The current directory belongs to the whole process, so the old one is kept for TearDown
        // to restore.
        old_cwd = fs::current_path();
        fs::current_path(top / "cwd");
    }
    void TearDown() override {
        // The process has to leave the tree before it is removed, or it would be left in a deleted
        // directory.
        fs::current_path(old_cwd);
        fs::remove_all(top);
    }
    // Collects the full paths of files and directories at every depth. Two listings differ when
    // something was created, removed or renamed, but not when only a file's contents changed.
    std::set<std::string> listing(const fs::path& dir) {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(e.path().string());
        return names;
    }
};

// A null host selects the refusal branch of the test, and only there is error compared.
struct PathCase {
    const char* name;
    const char* dos;
    const char* host;  // below the test's top directory; nullptr when refused
    int error;
};

const PathCase path_cases[] = {
    {"drive_root_file", "C:\\VX.SWP", "C/VX.SWP", 0},
    {"lower_case_drive_letter", "c:\\VX.SWP", "C/VX.SWP", 0},
    {"second_drive", "D:\\P0007.DBS", "D/P0007.DBS", 0},
    {"existing_file_found_ignoring_case", "C:\\DATA\\PLAN.TXT", "C/Data/Plan.txt", 0},
    {"existing_file_lower_case_name", "C:\\data\\plan.txt", "C/Data/Plan.txt", 0},
    {"existing_file_no_extension", "C:\\README", "C/readme", 0},
    {"forward_slashes", "C:/DATA/Plan.TXT", "C/Data/Plan.txt", 0},
    {"drive_relative", "C:DATA\\PLAN.TXT", "C/Data/Plan.txt", 0},
    {"new_file_as_written", "C:\\DATA\\NEW.TXT", "C/Data/NEW.TXT", 0},
    {"new_file_keeps_its_spelling", "C:\\Data\\New.Txt", "C/Data/New.Txt", 0},
    {"new_directory_and_file", "C:\\NODIR\\X.TXT", "C/NODIR/X.TXT", 0},
    {"dot_components", "C:\\.\\DATA\\.\\PLAN.TXT", "C/Data/Plan.txt", 0},
    {"dot_dot_inside_the_drive", "C:\\DATA\\..\\VX.SWP", "C/VX.SWP", 0},
    {"doubled_separators", "C:\\\\DATA\\\\PLAN.TXT", "C/Data/Plan.txt", 0},
    {"trailing_blanks_ignored", "C:\\VX.SWP    ", "C/VX.SWP", 0},
    {"current_directory", "VX-ENV.CON", "cwd/VX-ENV.CON", 0},
    {"current_directory_subdirectory", "SUB\\A.TXT", "cwd/SUB/A.TXT", 0},
    {"absent_drive", "E:\\VX.SWP", nullptr, 76},
    {"drive_with_empty_variable", "F:\\VX.SWP", nullptr, 76},
    {"no_such_drive_letter", "1:\\VX.SWP", nullptr, 76},
    {"climbs_out_of_the_drive", "C:\\..\\outside\\SECRET.TXT", nullptr, 76},
    {"climbs_out_after_a_directory", "C:\\DATA\\..\\..\\outside\\SECRET.TXT", nullptr, 76},
    {"climbs_out_drive_relative", "C:..\\outside\\SECRET.TXT", nullptr, 76},
    {"climbs_into_the_other_drive", "C:\\..\\D\\X", nullptr, 76},
    {"climbs_out_of_the_current_directory", "..\\outside\\SECRET.TXT", nullptr, 76},
    {"host_absolute_path", "/etc/passwd", nullptr, 76},
    {"root_without_a_drive", "\\VX.SWP", nullptr, 76},
    {"empty_name", "", nullptr, 64},
    {"blank_name", "    ", nullptr, 64},
    {"drive_only", "C:", nullptr, 64},
    {"drive_root_only", "C:\\", nullptr, 64},
    {"control_character", "C:\\A\x01" "B", nullptr, 64},
};

class DosPath : public Drives, public ::testing::WithParamInterface<PathCase> {};

TEST_P(DosPath, MapsOrRefuses) {
    const PathCase& c = GetParam();
    if (c.host) {
        // Both sides are made absolute and normalized as text, so a result relative to the current
        // directory or with leftover dots still compares equal.
        const fs::path got = fs::absolute(vx::host_path(c.dos)).lexically_normal();
        EXPECT_EQ(got, (top / c.host).lexically_normal());
    } else {
        // The exception is caught by hand because its number has to be checked; FAIL returns from
        // the test body if nothing was thrown.
        try {
            const auto p = vx::host_path(c.dos);
            FAIL() << c.dos << " gave " << p;
        } catch (const vx::RuntimeError& e) {
            EXPECT_EQ(e.number, c.error) << e.detail;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Names, DosPath, ::testing::ValuesIn(path_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Drives, NamesThatClimbOutTouchNothingOutsideTheDrive) {
    // Taken over the whole tree, so a stray file in outside, D or cwd would be noticed too.
    const auto before = listing(top);
    for (const char* name : {"C:\\..\\outside\\SECRET.TXT", "C:\\DATA\\..\\..\\outside\\NEW.TXT",
                             "..\\outside\\SECRET.TXT", "C:..\\outside\\SECRET.TXT"}) {
        vx::TextWriter w;
        EXPECT_THROW(w.create(name), vx::RuntimeError) << name;
        vx::RecordFile r;
        EXPECT_THROW(r.open(name, 34), vx::RuntimeError) << name;
        EXPECT_THROW(vx::delete_file(name), vx::RuntimeError) << name;
        // These two calls do not raise for a refused name: deleting if present does nothing, and
        // file_exists answers false, as for an absent file.
        EXPECT_NO_THROW(vx::delete_if_present(name)) << name;
        EXPECT_FALSE(vx::file_exists(name)) << name;
        EXPECT_THROW(vx::read_whole_file(name), vx::RuntimeError) << name;
    }
    EXPECT_EQ(listing(top), before);
    // The listing compares names only, so the contents are checked separately for an overwrite.
    std::ifstream in(top / "outside" / "SECRET.TXT");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "secret");
}

TEST_F(Drives, ANewFileIsCreatedUpperCaseAsWrittenAndFoundAgainInAnyCase) {
    vx::TextWriter w;
    w.create("C:\\DATA\\P0007.SSS");
    w.write_line("7,1");
    w.close();
    // The existing folder keeps its spelling Data, while the new file takes the upper case of the
    // name it was created with.
    EXPECT_TRUE(fs::exists(top / "C" / "Data" / "P0007.SSS"));
    EXPECT_EQ(vx::read_whole_file("c:\\data\\p0007.sss"), "7,1\r\n");
    // Written again under another spelling: the same file, not a second one.
    w.create("C:\\data\\p0007.sss");
    // Creating the file again empties it first, so only 8,1 is left and not both lines.
    w.write_line("8,1");
    w.close();
    EXPECT_EQ(vx::read_whole_file("C:\\DATA\\P0007.SSS"), "8,1\r\n");
    // On a case-sensitive host a second file would show up under this spelling.
    EXPECT_FALSE(fs::exists(top / "C" / "Data" / "p0007.sss"));
}

// Names are matched against what the folder holds now: after a change made
// through the files or outside them (another program, the planner), the
// next name finds the folder as it is.
TEST_F(Drives, EveryChangeToAFolderIsSeenByTheNextName) {
    const fs::path data = top / "C" / "Data";
    EXPECT_EQ(vx::host_path("C:\\DATA\\NEW.TXT"), data / "NEW.TXT");  // not there yet: as written
    touch(data / "new.txt");                                            // made outside the files
    EXPECT_EQ(vx::host_path("C:\\DATA\\NEW.TXT"), data / "new.txt");
    // The old name must stop matching as well: NEW.TXT falls back to the spelling as written once
    // new.txt is gone.
    fs::rename(data / "new.txt", data / "Other.txt");
    EXPECT_EQ(vx::host_path("C:\\DATA\\OTHER.TXT"), data / "Other.txt");
    EXPECT_EQ(vx::host_path("C:\\DATA\\NEW.TXT"), data / "NEW.TXT");
    // The target does not exist yet, so it is created in the lower case given here, and the
    // upper-case lookup below has to find it.
    vx::rename_file("C:\\DATA\\OTHER.TXT", "C:\\DATA\\third.txt");
    EXPECT_EQ(vx::host_path("C:\\DATA\\THIRD.TXT"), data / "third.txt");
    vx::delete_file("C:\\DATA\\THIRD.TXT");
    EXPECT_EQ(vx::host_path("C:\\DATA\\THIRD.TXT"), data / "THIRD.TXT");
    touch(data / "Third.Txt");
    EXPECT_EQ(vx::host_path("C:\\data\\third.txt"), data / "Third.Txt");
    fs::remove(data / "Third.Txt");
    EXPECT_EQ(vx::host_path("C:\\data\\third.txt"), data / "third.txt");
    // A folder made again in the same place is a folder of its own.
    fs::remove_all(data);
    // The folder comes back as DATA instead of Data, so a remembered spelling of the old folder
    // would give the wrong path below.
    fs::create_directories(top / "C" / "DATA");
    touch(top / "C" / "DATA" / "plan.txt");
    EXPECT_EQ(vx::host_path("C:\\Data\\PLAN.TXT"), top / "C" / "DATA" / "plan.txt");
}

// A name this program makes, renames or removes through the files is what
// the next name of any spelling finds, in the drive's root and beneath it:
// never a second file beside one of another spelling, never a file gone.
struct OwnChangeCase {
    const char* name;
    const char* folder;       // as the names spell it, "" for the drive's root
    const char* host_folder;  // as the drive holds it
};

const OwnChangeCase own_change_cases[] = {
    {"drive_root", "", ""},
    {"directory_as_spelled", "Data\\", "Data"},
    {"directory_of_another_spelling", "DATA\\", "Data"},
};

class OwnChanges : public Drives, public ::testing::WithParamInterface<OwnChangeCase> {
protected:
    std::string dos(const std::string& leaf) const { return std::string("C:\\") + GetParam().folder + leaf; }
    fs::path host(const std::string& leaf) const {
        const std::string folder = GetParam().host_folder;
        return folder.empty() ? top / "C" / leaf : top / "C" / folder / leaf;
    }
    std::set<std::string> names_in_folder() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(host("x").parent_path())) names.insert(e.path().filename());
        return names;
    }
};

TEST_P(OwnChanges, AreSeenByTheNextNameInAnySpelling) {
    // Looked up first, so that the folder's listing is held before the changes.
    EXPECT_FALSE(vx::file_exists(dos("fresh.dat")));
    vx::TextWriter w;
    w.create(dos("FRESH.DAT"));
    w.write_line("1");
    w.close();
    uint64_t size = 0;
    ASSERT_TRUE(vx::file_size_of(dos("fresh.dat"), size));
    EXPECT_EQ(size, 3u);
    // Made again under another spelling: the same file.
    vx::RecordFile r;
    r.open(dos("Fresh.Dat"), 3);
    r.write_record(2, std::vector<uint8_t>{'2', '\r', '\n'});
    r.close();
    EXPECT_EQ(vx::read_whole_file(dos("FRESH.DAT")), "1\r\n2\r\n");
    EXPECT_EQ(names_in_folder().count("FRESH.DAT"), 1u);
    EXPECT_EQ(names_in_folder().count("Fresh.Dat"), 0u);

    vx::rename_file(dos("fresh.dat"), dos("Moved.Dat"));
    EXPECT_FALSE(vx::file_exists(dos("FRESH.DAT")));
    EXPECT_EQ(vx::read_whole_file(dos("MOVED.DAT")), "1\r\n2\r\n");
    EXPECT_TRUE(fs::exists(host("Moved.Dat")));
    // Renamed onto a name of another spelling: that file is replaced.
    touch(host("Target.Dat"), "old");
    vx::rename_file(dos("MOVED.DAT"), dos("TARGET.DAT"));
    EXPECT_EQ(vx::read_whole_file(dos("target.dat")), "1\r\n2\r\n");
    EXPECT_FALSE(fs::exists(host("TARGET.DAT")));
    EXPECT_FALSE(vx::file_exists(dos("moved.dat")));

    vx::delete_file(dos("Target.Dat"));
    EXPECT_FALSE(vx::file_exists(dos("TARGET.DAT")));
    EXPECT_THROW(vx::read_whole_file(dos("target.dat")), vx::RuntimeError);
    w.create(dos("target.dat"));
    w.close();
    EXPECT_TRUE(fs::exists(host("target.dat")));  // made anew: as written
    EXPECT_EQ(names_in_folder().count("Target.Dat"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Folders, OwnChanges, ::testing::ValuesIn(own_change_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The drive's folder removed and made again in its place (or made anew under
// the name of a drive) is the folder every file of the drive lies in next.
TEST_F(Drives, ADriveFolderMadeAgainIsTheOneItsFilesUse) {
    vx::TextWriter w;
    w.create("C:\\OLD.TXT");
    w.write_line("old");
    w.close();
    ASSERT_TRUE(vx::file_exists("C:\\DATA\\PLAN.TXT"));
    fs::remove_all(top / "C");
    EXPECT_FALSE(vx::file_exists("C:\\OLD.TXT"));
    fs::create_directories(top / "C" / "DATA");
    touch(top / "C" / "DATA" / "PLAN.TXT", "new plan");
    EXPECT_FALSE(vx::file_exists("C:\\OLD.TXT"));
    EXPECT_EQ(vx::read_whole_file("C:\\DATA\\PLAN.TXT"), "new plan");
    w.create("C:\\NEW.TXT");
    w.write_line("new");
    w.close();
    EXPECT_TRUE(fs::exists(top / "C" / "NEW.TXT"));
    vx::rename_file("C:\\NEW.TXT", "C:\\RENAMED.TXT");
    EXPECT_TRUE(fs::exists(top / "C" / "RENAMED.TXT"));
    vx::delete_file("C:\\RENAMED.TXT");
    EXPECT_FALSE(fs::exists(top / "C" / "RENAMED.TXT"));
    // Removed for good: the drive's folder is missing (error 76).
    fs::remove_all(top / "C");
    vx::TextWriter lost;
    try {
        lost.create("C:\\LOST.TXT");
        ADD_FAILURE() << "created in a drive folder that is gone";
    } catch (const vx::RuntimeError& e) {
        EXPECT_EQ(e.number, 76);
    }
    EXPECT_FALSE(fs::exists(top / "C"));
}

// More drives than the files keep folders open for, used in turn: every
// file lies in its own drive's folder.
TEST_F(Drives, ManyDrivesInTurnEachKeepTheirOwnFiles) {
    const std::string letters = "GHIJKLMNOPQR";
    for (const char d : letters) {
        fs::create_directories(top / std::string(1, d));
        ::setenv((std::string("VX_DRIVE_") + d).c_str(), (top / std::string(1, d)).c_str(), 1);
    }
    for (int round = 0; round < 2; ++round) {
        for (const char d : letters) {
            const std::string drive = std::string(1, d) + ":\\";
            vx::TextWriter w;
            w.create(drive + "OWN.TXT");
            w.write(std::string(1, d) + std::to_string(round));
            w.close();
            vx::rename_file(drive + "OWN.TXT", drive + "KEPT.TXT");
        }
        for (const char d : letters) {
            const std::string drive = std::string(1, d) + ":\\";
            EXPECT_EQ(vx::read_whole_file(drive + "kept.txt"), std::string(1, d) + std::to_string(round)) << d;
            EXPECT_FALSE(vx::file_exists(drive + "OWN.TXT")) << d;
            if (round == 0) vx::delete_file(drive + "KEPT.TXT");
        }
    }
    for (const char d : letters) {
        EXPECT_EQ(std::distance(fs::directory_iterator(top / std::string(1, d)), fs::directory_iterator()), 1) << d;
        ::unsetenv((std::string("VX_DRIVE_") + d).c_str());
    }
}

// A drive named by a folder relative to the current directory follows the
// current directory.
TEST_F(Drives, ADriveRelativeToTheCurrentDirectoryFollowsIt) {
    fs::create_directories(top / "cwd" / "rel");
    fs::create_directories(top / "elsewhere" / "rel");
    ::setenv("VX_DRIVE_G", "rel", 1);
    vx::TextWriter w;
    w.create("G:\\FIRST.TXT");
    w.close();
    EXPECT_TRUE(fs::exists(top / "cwd" / "rel" / "FIRST.TXT"));
    fs::current_path(top / "elsewhere");
    EXPECT_FALSE(vx::file_exists("G:\\FIRST.TXT"));
    w.create("G:\\SECOND.TXT");
    w.close();
    EXPECT_TRUE(fs::exists(top / "elsewhere" / "rel" / "SECOND.TXT"));
    EXPECT_FALSE(fs::exists(top / "cwd" / "rel" / "SECOND.TXT"));
    vx::delete_file("G:\\SECOND.TXT");
    EXPECT_FALSE(fs::exists(top / "elsewhere" / "rel" / "SECOND.TXT"));
    fs::current_path(top / "cwd");
    EXPECT_TRUE(vx::file_exists("G:\\FIRST.TXT"));
    ::unsetenv("VX_DRIVE_G");
}

// Drive numbers count from 0 for A, so 2 is C and 3 is D; -1 and 26 lie just outside the range of
// letters. An absent drive gives an empty result here and no exception.
TEST_F(Drives, DriveRoots) {
    EXPECT_EQ(vx::drive_root('C'), top / "C");
    EXPECT_EQ(vx::drive_root('c'), top / "C");
    EXPECT_EQ(vx::drive_root_number(2), top / "C");
    EXPECT_EQ(vx::drive_root_number(3), top / "D");
    EXPECT_FALSE(vx::drive_root('E'));
    EXPECT_FALSE(vx::drive_root('F'));
    EXPECT_FALSE(vx::drive_root('?'));
    EXPECT_FALSE(vx::drive_root_number(-1));
    EXPECT_FALSE(vx::drive_root_number(26));
}

}  // namespace
