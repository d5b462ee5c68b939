// The tutorial table from #SYSM and the pages it shows, with a real service
// drive bound in this process; and the start-up's bind check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "screen/screen.h"
#include "screen/service.h"
#include "screen/service_state.h"
#include "tests/dispatcher/dispatcher_fixture.h"
#include "tests/support/files.h"
#include "tools/install_service.h"

namespace {

using vx::test::TempDir;

// The names are judged by their text alone, as no files are set up here. Both slashes separate
// parts, and a ".." part is refused even where the path would come back inside, as in
// "PAGES/../X". Drive letters, leading slashes, doubled separators and the empty name are refused
// too.
TEST(TutorialNames, StayInsideTheSystemDirectory) {
    const std::pair<const char*, bool> cases[] = {
        {"TUT-MENU", true},
        {"PAGES\\TUT-1", true},
        {"#BLANK", true},
        {"..\\VXDATA\\VX-TBL", false},
        {"PAGES\\..\\..\\X", false},
        {"..", false},
        {".", false},
        {"C:\\VXDATA\\VX-TBL", false},
        {"C:X", false},
        {"\\VXDATA\\VX-TBL", false},
        {"/etc/passwd", false},
        {"PAGES/../X", false},
        {"PAGES\\\\X", false},
        {"", false},
    };
    for (const auto& [name, inside] : cases) EXPECT_EQ(vx::tutorial_name_is_inside(name), inside) << name;
}

// Gives each test a drive C below a temporary directory, with a system directory SYS, its blank
// page and a fresh tutorial table. The index is left out, so a test that needs one writes it
// before the table is filled.
class Tutorials : public vx::test::DispatcherInProcess {
protected:
    void SetUp() override {
        DispatcherInProcess::SetUp();
        start_drive();
        // The trailing backslash matters: page names are put straight behind it, as in
        // C:\SYS\GOOD.
        vx::run.system_path = "C:\\SYS\\";
        std::filesystem::create_directories(dir_.path() / "C" / "SYS");
        std::filesystem::create_directories(dir_.path() / "C" / "DATA");
        system_file("#BLANK", "blank page\r\n");
        vx::create_tutorial_table();
    }
    void system_file(const std::string& name, const std::string& text) {
        vx::test::write_file(dir_.path() / "C" / "SYS" / name, text);
    }
    // The index lies in the root of the drive, not in the system directory with the pages.
    void index(const std::string& text) { vx::test::write_file(dir_.path() / "C" / "#SYSM", text); }
    // Reads the file name the service holds for a screen. This works because the service runs in
    // this same process; the screen number is used as the index unchanged.
    std::string shown(int screen) { return vx::service_state().pages[static_cast<size_t>(screen)].file_name; }
};

TEST_F(Tutorials, TheIndexFillsEntryFourTimesSelectionPlusScreen) {
    // Each line holds selection, screen and name. 2,3 goes to entry 4 * 2 + 3 = 11 and 9,4 to
    // entry 40. Selections outside 0 to 9 and screens above 4 must be refused: 1,5 would otherwise
    // land in entry 9, which belongs to selection 2, screen 1.
    index("2,3,\"PAGE-23\"\r\n0,1,PAGE-01\r\n9,4,\"PAGE-94\"\r\n10,1,\"NO\"\r\n1,5,\"NO\"\r\n-1,1,\"NO\"\r\n"
          "3,2,\"\"\r\n\r\n4,1\r\n");
    vx::fill_tutorial_table();
    EXPECT_EQ(vx::tutorial_entry(11), "PAGE-23");
    EXPECT_EQ(vx::tutorial_entry(1), "PAGE-01");
    EXPECT_EQ(vx::tutorial_entry(40), "PAGE-94");
    EXPECT_EQ(vx::tutorial_entry(14), "") << "an empty name leaves the entry empty";
    EXPECT_EQ(vx::tutorial_entry(17), "") << "an incomplete last line adds nothing";
    // Searching the whole table shows that a refused line did not end up in some other entry
    // either.
    for (int i = 0; i < vx::TUTORIAL_ENTRIES; ++i) EXPECT_NE(vx::tutorial_entry(i), "NO") << i;
}

TEST_F(Tutorials, APageOutsideTheSystemDirectoryOrMissingShowsTheBlankPage) {
    system_file("GOOD", "a tutorial page\r\n");
    // The files that the escaping names point to really exist, so the blank page shown for them
    // comes from the refused name and not from a missing file.
    vx::test::write_file(dir_.path() / "C" / "DATA" / "SECRET", "not a tutorial\r\n");
    vx::test::write_file(dir_.path() / "C" / "SECRET", "not a tutorial\r\n");
    index("0,1,\"GOOD\"\r\n0,2,\"..\\DATA\\SECRET\"\r\n0,3,\"C:\\SECRET\"\r\n0,4,\"\\SECRET\"\r\n"
          "1,1,\"MISSING\"\r\n1,2,\"GOOD\"\r\n");
    vx::run.tutorial_on = 0;
    // Switching on also reads the index, which the test has only written and never loaded itself.
    vx::toggle_tutorials();  // on: selection 0
    ASSERT_EQ(vx::run.tutorial_on, 1);
    EXPECT_EQ(shown(1), "C:\\SYS\\GOOD");
    EXPECT_EQ(shown(2), "C:\\SYS\\#BLANK");
    EXPECT_EQ(shown(3), "C:\\SYS\\#BLANK");
    EXPECT_EQ(shown(4), "C:\\SYS\\#BLANK");
    // The bottom row keeps its message on a blank page as well.
    EXPECT_EQ(vx::page_row_text(vx::service_state().pages[2], 25), "     TUTORIAL Messages  (Atl)-H to disable");
    vx::show_tutorial_page(1);
    EXPECT_EQ(shown(1), "C:\\SYS\\#BLANK") << "a missing page";
    EXPECT_EQ(shown(2), "C:\\SYS\\GOOD");
    EXPECT_EQ(shown(3), "C:\\SYS\\#BLANK") << "an empty entry";
    // 10 stands for selection 0, so screen 1 shows entry 1 again and not entry 41.
    vx::show_tutorial_page(10);  // Alt-0 shows selection 0
    EXPECT_EQ(shown(1), "C:\\SYS\\GOOD");
}

TEST_F(Tutorials, WithoutTheIndexAltHDoesNothing) {
    // No index is written here. The -1 is a marker that any redraw setting this line would
    // replace.
    vx::run.screen_line[1] = -1;
    vx::toggle_tutorials();
    EXPECT_EQ(vx::run.tutorial_on, 0);
    EXPECT_EQ(vx::run.screen_line[1], -1);
}

// A bind that fails after a good probe: the home drive the probe reported is
// not there any more when the service is bound.
TEST(StartupChecks, ABindThatFailsAfterAGoodProbeIsABadInstall) {
    TempDir dir;
    ::setenv("VX_DISPLAY", "none", 1);
    ::setenv("VX_DRIVE_C", (dir.path() / "C").c_str(), 1);
    // The image must be there for the probe to succeed; it is removed only between probe and bind.
    ASSERT_TRUE(vx::install_service_drive(dir.path() / "C", vx::ServiceImageOptions{}));
    // The block runs in a child process, so its exit and its reset run state don't reach the other
    // tests. Standard output is sent to standard error because that is what the pattern is matched
    // against. Codes 7 (the probe did not report drive C) and 8 (the bind returned) both fail the
    // test, which wants 1.
    EXPECT_EXIT(
        {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            vx::run = vx::RunState{};
            vx::probe_service();
            if (vx::run.home_drive != 2) std::exit(7);
            std::filesystem::remove(dir.path() / "C" / "VXSVC.IMG");
            vx::bind_service();
            std::exit(8);
        },
        ::testing::ExitedWithCode(1), "^               \\.\\.VORTALINEs  INITIALIZATION error, bad INSTALL!!\n$");
}

}  // namespace
