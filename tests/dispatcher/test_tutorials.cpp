// The tutorial table from #SYSM and the pages it shows, with a real service
// drive bound in this process; and the start-up's bind check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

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

TEST(TutorialFields, AreFilledInWhereverThePageNamesThem) {
    const vx::TutorialFields fields{"6", "5", "P0005.DBS", "plans=1/2/3/4/0/5"};
    const std::pair<const char*, const char*> cases[] = {
        {"Alt-{key}: {plan file} (plan {plan})", "Alt-6: P0005.DBS (plan 5)"},
        {"   {plans line}\r\n", "   plans=1/2/3/4/0/5\r\n"},
        {"{key}{key}", "66"},
        {"no field at all", "no field at all"},
        {"{other} and {plan", "{other} and {plan"},  // not a field: kept as written
        {"{{plan}}", "{5}"},
        {"{", "{"},
        {"", ""},
    };
    for (const auto& [text, filled] : cases) EXPECT_EQ(vx::fill_tutorial_fields(text, fields), filled) << text;
}

// The plan a key would offer: its own plan, or for a free key the lowest
// number that neither a slot nor a plan data base of data_path has.
TEST_F(Tutorials, AFreeKeyIsOfferedTheLowestPlanNumberNotInUse) {
    struct Case {
        const char* meaning;
        std::vector<int16_t> slots;  // slot 1 on
        std::vector<int> data_bases;  // P000n.DBS present in data_path
        int selection;
        const char* plan;
        const char* plan_file;
        const char* plans_line;
    };
    const Case cases[] = {
        {"the next key after four plans", {1, 2, 3, 4}, {1, 2, 3, 4}, 5, "5", "P0005.DBS", "plans=1/2/3/4/5"},
        {"a key further on keeps the free keys before it free", {1, 2, 3, 4}, {}, 7, "5", "P0005.DBS",
         "plans=1/2/3/4/0/0/5"},
        {"a data base not in the table is not free", {1, 2, 3, 4}, {5, 6}, 6, "7", "P0007.DBS",
         "plans=1/2/3/4/0/7"},
        {"a gap in the numbers is taken first", {12, 7, 0, 30}, {}, 3, "1", "P0001.DBS", "plans=12/7/1/30"},
        {"a key with a plan names that plan", {1, 2}, {}, 2, "2", "P0002.DBS", "plans=1/2"},
        {"Alt-0 names a free number and leaves the line as it is", {1, 2}, {}, 10, "3", "P0003.DBS", "plans=1/2"},
    };
    vx::run.data_path = "C:\\DATA\\";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meaning);
        vx::run.plan_slot = {};
        for (size_t k = 0; k < c.slots.size(); ++k) vx::run.plan_slot[k + 1] = c.slots[k];
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "C" / "DATA"))
            std::filesystem::remove(entry.path());
        for (int n : c.data_bases)
            vx::test::write_file(dir_.path() / "C" / "DATA" / vx::plan_names_for(static_cast<int16_t>(n), 1).plan_db_file,
                                 "NAME X\r\n");
        const vx::TutorialFields f = vx::tutorial_fields(c.selection);
        EXPECT_EQ(f.key, std::to_string(c.selection % 10));
        EXPECT_EQ(f.plan, c.plan);
        EXPECT_EQ(f.plan_file, c.plan_file);
        EXPECT_EQ(f.plans_line, c.plans_line);
    }
}

// A page with fields is shown from its copy in the home directory with the
// fields filled in for the key pressed; a page without any from the system
// directory itself.
TEST_F(Tutorials, APageWithFieldsIsShownFilledInForTheKeyPressed) {
    system_file("FREE", "Alt-{key} could offer {plan file}:\r\n{plans line}\r\n");
    system_file("PLAIN", "a page without fields\r\n");
    index("0,1,\"PLAIN\"\r\n3,1,\"FREE\"\r\n");
    vx::run.data_path = "C:\\DATA\\";
    vx::run.plan_slot = {};
    vx::run.plan_slot[1] = 1;
    vx::run.plan_slot[2] = 2;
    vx::toggle_tutorials();
    ASSERT_EQ(vx::run.tutorial_on, 1);
    EXPECT_EQ(shown(1), "C:\\SYS\\PLAIN");
    vx::show_tutorial_page(3);
    EXPECT_EQ(shown(1), "C:\\VX.TU1");
    EXPECT_EQ(vx::test::read_file(dir_.path() / "C" / "VX.TU1"), "Alt-3 could offer P0003.DBS:\r\nplans=1/2/3\r\n");
    EXPECT_EQ(vx::page_row_text(vx::service_state().pages[1], 2), "Alt-3 could offer P0003.DBS:");
    EXPECT_EQ(vx::test::read_file(dir_.path() / "C" / "SYS" / "FREE"),
              "Alt-{key} could offer {plan file}:\r\n{plans line}\r\n")
        << "the system's own page is left as it is";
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
