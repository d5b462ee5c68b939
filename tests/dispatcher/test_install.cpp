// The installation that `vx install` makes for the dispatcher.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/listfile.h"
#include "dispatcher/dispatcher.h"
#include "platform/speaker.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"

namespace fs = std::filesystem;

namespace {

using vx::test::read_file;

// Records count from 1, so record 50 starts at byte 3136. substr throws when the start lies past
// the end of the file, which is why the tests assert the file size before they call this.
std::string record(const std::string& file, int n) { return file.substr(static_cast<size_t>(n - 1) * 64, 64); }
// Reads a word stored low byte first and signed: FE FF gives -2. The casts to unsigned char keep a
// byte of 0x80 or more from being sign-extended and spoiling the other half.
int word(const std::string& r, size_t at) {
    return static_cast<int16_t>(static_cast<unsigned char>(r[at]) | (static_cast<unsigned char>(r[at + 1]) << 8));
}
std::string bytes(const std::string& r, size_t at, size_t n) { return r.substr(at, n); }

// Each test gets its own temporary folder and installs into `inst` below it. The tests look at the
// files of the installation from outside; no service drive is bound in this process.
class MenuInstallation : public ::testing::Test {
protected:
    vx::test::TempDir tmp_;
    fs::path dir() const { return tmp_.path() / "inst"; }
    fs::path sys() const { return dir() / "C" / "VXSYS"; }
};

TEST_F(MenuInstallation, WritesTheEnvironmentFileWithItsOptions) {
    // Options are given values unlike the defaults where possible, so a field that ignored its
    // option would show the default instead.
    ASSERT_TRUE(vx::test::install(dir(), {"--trace-flags", "9", "--objective-mode", "2", "--objective", "PROFIT",
                                          "--tune-record", "0", "--display-override", "1", "--option-bits", "4",
                                          "--trace-interval", "5", "--zero-threshold", "0.5", "--time-per-cell", "2"}));
    const std::string env = read_file(dir() / "VX-ENV.CON");
    ASSERT_EQ(env.size(), 55u * 64);
    for (int n = 1; n <= 49; ++n) EXPECT_EQ(record(env, n), std::string(64, ' ')) << "record " << n;
    EXPECT_EQ(bytes(record(env, 50), 0, 15), "VORTALINE-ENV01");
    const std::string r51 = record(env, 51);
    // The length 4 is needed because the bytes begin with zeros: built from the literal alone, the
    // string would end at the first zero and be empty.
    EXPECT_EQ(bytes(r51, 0, 4), std::string("\x00\x00\x00\x80", 4)) << "0.5 as a program single";
    EXPECT_EQ(bytes(r51, 12, 4), std::string("\x00\x00\x00\x82", 4)) << "2.0 as a program single";
    EXPECT_EQ(word(r51, 16), 2);
    EXPECT_EQ(bytes(r51, 20, 6), "PROFIT");
    EXPECT_EQ(word(r51, 26), 5);
    // The installer stores 9 as given; it is read_environment that takes flags above seven as
    // zero.
    EXPECT_EQ(word(r51, 28), 9);
    EXPECT_EQ(word(r51, 30), 4);
    const std::string r52 = record(env, 52);
    // tune_record * 16 + display override, here record 0 and override 1; the default installation
    // has 1 * 16 + 2 = 0x12.
    EXPECT_EQ(word(r52, 0), 0 * 16 + 1);
    // The path field is 30 bytes wide: 10 characters of path and 20 blanks. The system path below
    // has 9 characters, so 21 blanks.
    EXPECT_EQ(bytes(r52, 2, 30), "C:\\VXDATA\\" + std::string(20, ' '));
    const std::string r55 = record(env, 55);
    EXPECT_EQ(bytes(r55, 30, 30), "C:\\VXSYS\\" + std::string(21, ' '));
    for (int n : {53, 54}) {
        const std::string r = record(env, n);
        for (int k = 0; k < 10; ++k) {
            const int colour = word(r, 4 + 2 * k);
            const int highlight = word(r, 24 + 2 * k);
            // The low four bits are the foreground and the rest the background; equal values would
            // make the text invisible. 0x1F gives 15 on 1, 0x70 gives 0 on 7.
            EXPECT_NE(colour & 15, colour >> 4) << "record " << n << " screen " << k + 1 << " readable";
            EXPECT_NE(colour, highlight) << "record " << n << " screen " << k + 1;
        }
    }
}

// Records 50 to 55 of a default installation, every byte written out here:
// program singles 1E-06 = BD 37 06 6D and 1E-04 = 17 B7 51 73, words low
// byte first, texts padded with blanks, the bytes no field uses blank.
TEST_F(MenuInstallation, TheDefaultEnvironmentRecordsByteForByte) {
    ASSERT_TRUE(vx::test::install(dir()));
    const std::string env = read_file(dir() / "VX-ENV.CON");
    ASSERT_EQ(env.size(), 55u * 64);
    // Builds the string byte by byte, so zeros inside a record are kept.
    auto bytes_of = [](std::initializer_list<int> b) {
        std::string s;
        for (int x : b) s += static_cast<char>(x);
        return s;
    };
    auto blanks = [](size_t n) { return std::string(n, ' '); };
    const std::string r50 = "VORTALINE-ENV01" + blanks(49);
    // The parts add up to 16 bytes of singles, 4 of words, 6 of name, 8 of words and 30 blanks, 64
    // in all. A change to one part must keep that sum.
    const std::string r51 = bytes_of({0xBD, 0x37, 0x06, 0x6D}) +  // 0-3 report_zero_threshold 1E-06
                            bytes_of({0, 0, 0, 0}) +               // 4-7 not read
                            bytes_of({0, 0, 0, 0}) +               // 8-11 option_value_3 0
                            bytes_of({0x17, 0xB7, 0x51, 0x73}) +   // 12-15 time_per_cell 1E-04
                            bytes_of({1, 0, 0, 0}) +               // 16-17 objective_mode 1, 18-19
                            "COST  " +                             // 20-25 objective row name
                            bytes_of({10, 0, 0, 0, 12, 0, 0, 0}) + // 26-33 trace_interval, trace_flags,
                                                                   // option_bits, option_word_10
                            blanks(20) + blanks(10);               // 34-53 option_text, 54-63
    const std::string r52 = bytes_of({0x12, 0}) +                  // tune_record 1, override 2
                            "C:\\VXDATA\\" + blanks(20) + "C:\\VXDATA\\" + blanks(20) + blanks(2);
    const std::string r53 = bytes_of({0, 0, 0x70, 0,                                      // palette, border
                                      0x07, 0, 0x07, 0, 0x70, 0, 0x07, 0, 0x07, 0,        // colours 1-5
                                      0x07, 0, 0x07, 0, 0x07, 0, 0x07, 0, 0x07, 0,        // colours 6-10
                                      0x0F, 0, 0x0F, 0, 0x7F, 0, 0x0F, 0, 0x0F, 0,        // highlights 1-5
                                      0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0}) +     // highlights 6-10
                            blanks(20);
    // The palette word 0100h is written as 0, 1 because the low byte comes first.
    const std::string r54 = bytes_of({0, 1, 0x30, 0,                                      // palette 0100h, border
                                      0x1F, 0, 0x17, 0, 0x70, 0, 0x07, 0, 0x02, 0,        // colours 1-5
                                      0x03, 0, 0x05, 0, 0x06, 0, 0x07, 0, 0x07, 0,        // colours 6-10
                                      0x1E, 0, 0x1F, 0, 0x74, 0, 0x0F, 0, 0x0A, 0,        // highlights 1-5
                                      0x0B, 0, 0x0D, 0, 0x0E, 0, 0x0F, 0, 0x0F, 0}) +     // highlights 6-10
                            blanks(20);
    const std::string r55 = "C:\\VXDATA\\" + blanks(20) + "C:\\VXSYS\\" + blanks(21) + blanks(4);
    const std::string expected[] = {r50, r51, r52, r53, r54, r55};
    for (int n = 50; n <= 55; ++n) {
        // Checks the table itself first, so a slip in the padding above is reported as such and
        // not as a wrong installation.
        ASSERT_EQ(expected[n - 50].size(), 64u) << "record " << n << " as written here";
        EXPECT_EQ(record(env, n), expected[n - 50]) << "record " << n;
    }
}

TEST_F(MenuInstallation, RefusesBadOptions) {
    // Among them a name of seven characters for a six-byte field, a tune beyond the 75 records of
    // the tune file, an override of 16 that would spill out of its four bits into the tune number,
    // and an option with its value left out.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--trace-flags", "x"}, {"--objective", "TOOLONG"}, {"--tune-record", "76"},
          {"--display-override", "16"}, {"--zero-threshold", "-1"}, {"--colour"}, {"--trace-interval"}}) {
        // The program is run directly here because the test needs its exit status.
        vx::test::Child vx_install;
        vx_install.program = vx::test::bin_path("vx");
        vx_install.args = {"install", dir().string()};
        vx_install.args.insert(vx_install.args.end(), bad.begin(), bad.end());
        vx_install.cwd = tmp_.path();
        vx_install.time_limit = 20;
        const auto r = vx::test::run_child(vx_install);
        EXPECT_EQ(r.exit_status, 2) << bad[0];
    }
    // All cases share one folder, so this one check after the loop covers every refused run.
    EXPECT_FALSE(fs::exists(dir() / "VX-ENV.CON")) << "a refused installation writes nothing";
}

TEST_F(MenuInstallation, HasATuneFileOf75PlayableRecords) {
    ASSERT_TRUE(vx::test::install(dir()));
    const std::string tunes = read_file(sys() / "#TUNE");
    ASSERT_EQ(tunes.size(), 75u * 64);
    // These 75 records are what the tune number in the environment file can point to;
    // RefusesBadOptions checks that 76 is turned down.
    for (int n = 1; n <= 75; ++n) {
        std::string tune = record(tunes, n);
        // Unused bytes must be blanks, which are trimmed below; a zero byte would stay in the tune
        // as part of its text.
        EXPECT_EQ(tune.find('\0'), std::string::npos) << n;
        while (!tune.empty() && tune.back() == ' ') tune.pop_back();
        ASSERT_FALSE(tune.empty()) << n;
        // A new state for each tune, so none can depend on settings left by the tune before it.
        vx::MusicState state;
        EXPECT_FALSE(vx::music_tones(tune, state).empty()) << "record " << n << ": " << tune;
    }
}

TEST_F(MenuInstallation, HasATutorialPageForEveryScreenOfEverySelection) {
    ASSERT_TRUE(vx::test::install(dir()));
    vx::ListReader index;
    index.open_text(read_file(sys() / "#SYSM"));
    // Selections run from 0 to 9 and screens from 1 to 4; column 0 is unused, so the screen number
    // can be the index as it is.
    bool seen[10][5] = {};
    while (!index.at_end()) {
        const long s = index.read_integer();
        const long w = index.read_integer();
        const std::string name = index.read_text();
        // Must stay an ASSERT ahead of the assignment to `seen`: with numbers out of range that
        // would write outside the array.
        ASSERT_TRUE(s >= 0 && s <= 9 && w >= 1 && w <= 4) << s << "," << w;
        EXPECT_TRUE(vx::tutorial_name_is_inside(name)) << name;
        seen[s][w] = true;
        const std::string page = read_file(sys() / name);
        ASSERT_FALSE(page.empty()) << name;
        // A page fits the 22 lines and 80 columns of a screen.
        std::istringstream lines(page);
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count) {
            // getline cuts at the line feed and leaves the carriage return, which would make a
            // full line of 80 columns count as 81.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            EXPECT_LE(line.size(), 80u) << name << " line " << count + 1;
        }
        EXPECT_LE(count, 22) << name;
    }
    // An index entry that is missing shows up here as a false; one listed twice does no harm.
    for (int s = 0; s <= 9; ++s)
        for (int w = 1; w <= 4; ++w) EXPECT_TRUE(seen[s][w]) << "selection " << s << " screen " << w;
    for (const char* f : {"#BLANK", "#KEYBD", "#MENU", "#UTLT", "#EDIT"})
        EXPECT_FALSE(read_file(sys() / f).empty()) << f;
    EXPECT_NE(read_file(sys() / "#KEYBD").find("\r\n"), std::string::npos) << "DOS text lines";
}

TEST_F(MenuInstallation, HasThePlanTableWithItsSamplePlansAndKeepsThePlannersFiles) {
    ASSERT_TRUE(vx::test::install(dir()));
    const auto data = dir() / "C" / "VXDATA";
    // 13 characters and the line end make 15, so only the first line of the table is compared.
    EXPECT_EQ(read_file(data / "VX-TBL").substr(0, 15), "plans=1/2/3/4\r\n");
    // Plan 1 is a plan in the system's own terms with two scenarios; the others are MPS models.
    for (const char* file : {"P0001.DBS", "P0001-02.DTA", "P0001-03.DTA"})
        EXPECT_EQ(read_file(data / file), read_file(fs::path(VX_SOURCE_DIR) / "data" / "plans" / file)) << file;
    // rfind with position 0 can match only at the very start, so a result of 0 means the file
    // begins with this text.
    EXPECT_EQ(read_file(data / "P0001.DBS").rfind("VORTALINE PLAN\n", 0), 0u);
    EXPECT_EQ(read_file(data / "P0004.DBS").rfind("NAME          AFIRO", 0), 0u);
    for (const char* plan : {"P0002.DBS", "P0003.DBS", "P0004.DBS"}) {
        const std::string model = read_file(data / plan);
        EXPECT_EQ(model.rfind("NAME", 0), 0u) << plan;
        EXPECT_NE(model.find("\nENDATA"), std::string::npos) << plan;
    }
    // Puts a planner's own table in place of the installed one and installs again over the same
    // folder; the second run must leave it as it is.
    vx::test::write_file(data / "VX-TBL", "plans=9\r\nmine\r\n");
    ASSERT_TRUE(vx::test::install(dir()));
    EXPECT_EQ(read_file(data / "VX-TBL"), "plans=9\r\nmine\r\n");
    const std::string launcher = read_file(dir() / "vortaline");
    EXPECT_EQ(launcher.rfind("#!/bin/sh\n", 0), 0u);
    EXPECT_NE(launcher.find("VX_DRIVE_C="), std::string::npos);
    // The path is looked for with its single quotes, which let the shell take a path with blanks
    // as one word.
    EXPECT_NE(launcher.find("'" + vx::test::bin_path("vortaline") + "'"), std::string::npos) << launcher;
}

}  // namespace
