// End to end: a key script drives a headless program in a fresh installation,
// and `vx screens` shows what it wrote, also after a second program.
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "screen_fixture.h"

namespace vxtest {
namespace {

using vx::test::ChildResult;
using vx::test::screen_block;

// Runs a headless program as a child process in a freshly installed temporary directory, then in
// most tests runs the screens tool on the same directory and searches its text. Screens pass from
// one process to the next through VXSCREEN.DAT on drive C, so the program must have ended before
// they are read. SetUp builds an installation for each test and TearDown removes it; a test may
// damage or delete files in between to see how the programs answer.
class ScreenScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = vx::test::make_temp_dir("script");
        std::string output;
        // A fatal failure in SetUp skips the test body, so no test runs against a half-made
        // installation.
        ASSERT_TRUE(vx::test::install(dir_, {}, &output)) << output;
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The headless program in the installation, its standard error merged
    // into its standard output.
    ChildResult start_program(const std::string& keys, const std::string& args = "") {
        vx::test::Child child;
        child.program = vx::test::bin_path("prog_screen_script");
        child.args = vx::test::split_words(args);
        child.env = {{"VX_DRIVE_C", (dir_ / "C").string()}, {"VX_KEYS", keys}};
        child.cwd = dir_;
        child.output = vx::test::Output::merged;
        return vx::test::run_child(child);
    }

    std::string screens() {
        const ChildResult r = vx::test::screens(dir_, vx::test::Output::merged);
        // EXPECT rather than ASSERT: a fatal assertion needs a function that returns void, and the
        // caller still gets the text to search.
        EXPECT_EQ(r.exit_status, 0) << r.out;
        return r.out;
    }

    fs::path dir_;
};

TEST_F(ScreenScriptTest, KeysWrittenOnScreenTwoShowInVxScreens) {
    const ChildResult prog = start_program("F2 \"abc\" ENTER DOWN ALT-1 \"x y\"");
    ASSERT_EQ(prog.exit_status, 0) << prog.out;
    const std::string all = screens();
    EXPECT_NE(all.find("display: screen 2\n"), std::string::npos) << all;
    const std::string block = screen_block(all, 2);
    EXPECT_NE(block.find("title: KEY SCRIPT\n"), std::string::npos) << block;
    // Each key name or quoted string of the script takes one row from row 2 on, so these six fill
    // rows 2 to 7 and row 8 stays blank.
    EXPECT_NE(block.find(" 2| F2\n"), std::string::npos) << block;
    EXPECT_NE(block.find(" 3| typed: abc\n"), std::string::npos) << block;
    EXPECT_NE(block.find(" 4| ENTER\n"), std::string::npos) << block;
    EXPECT_NE(block.find(" 5| DOWN\n"), std::string::npos) << block;
    EXPECT_NE(block.find(" 6| ALT-1\n"), std::string::npos) << block;
    EXPECT_NE(block.find(" 7| typed: x y\n"), std::string::npos) << block;
    EXPECT_NE(block.find(" 8|\n"), std::string::npos) << block;
    EXPECT_NE(block.find("frame: END OF INPUT\n"), std::string::npos) << block;
    // Screen 1 was never touched.
    EXPECT_EQ(screen_block(all, 1).find("typed"), std::string::npos);

    // The key names went out highlighted, the typed text in the normal attribute.
    vx::ServiceState state;
    ASSERT_TRUE(vx::decode_service_state(read_bytes(dir_ / "C" / "VXSCREEN.DAT"), state));
    // Cells count from 0: cells[1][0] is row 2, column 1, the F of "F2", and cells[24][0] is the
    // start of the frame line on row 25.
    EXPECT_EQ(state.pages[2].cells[1][0], (vx::Cell{'F', 0x1E}));
    EXPECT_EQ(state.pages[2].cells[2][0], (vx::Cell{'t', 0x17}));
    EXPECT_EQ(state.pages[2].cells[24][0], (vx::Cell{'E', 0x1F}));
}

TEST_F(ScreenScriptTest, TheNextProgramFindsScreenTwoAsTheFirstLeftIt) {
    ASSERT_EQ(start_program("F5").exit_status, 0);
    // The second run gets no keys, so F5 on row 2 can only come from the state the first run left.
    const ChildResult again = start_program("", "/again");
    ASSERT_EQ(again.exit_status, 0) << again.out;
    const std::string block = screen_block(screens(), 2);
    EXPECT_NE(block.find(" 2| F5\n"), std::string::npos) << block;
    EXPECT_NE(block.find("24| SECOND RUN\n"), std::string::npos) << block;
    EXPECT_NE(block.find("frame: END OF INPUT\n"), std::string::npos) << block;
}

TEST_F(ScreenScriptTest, EmptyScriptEndsAtOnce) {
    const ChildResult prog = start_program("");
    ASSERT_EQ(prog.exit_status, 0) << prog.out;
    const std::string block = screen_block(screens(), 2);
    EXPECT_NE(block.find(" 2|\n"), std::string::npos) << block;
    EXPECT_NE(block.find("frame: END OF INPUT\n"), std::string::npos) << block;
}

TEST_F(ScreenScriptTest, ADamagedStateFileIsReportedByVxScreensAndReplacedByTheNextProgram) {
    write_bytes(dir_ / "C" / "VXSCREEN.DAT", {1, 2, 3});
    // Called directly, because the fixture's screens() expects exit status 0.
    const ChildResult damaged = vx::test::screens(dir_, vx::test::Output::merged);
    EXPECT_EQ(damaged.exit_status, 1);
    EXPECT_NE(damaged.out.find("damaged"), std::string::npos) << damaged.out;
    ASSERT_EQ(start_program("F3").exit_status, 0);
    // screens() expects status 0 again, which holds only once the damaged file has been replaced.
    EXPECT_NE(screen_block(screens(), 2).find(" 2| F3\n"), std::string::npos);
}

TEST_F(ScreenScriptTest, WithoutAServiceImageTheProgramEndsWithItsMessage) {
    fs::remove(dir_ / "C" / "VXSVC.IMG");
    const ChildResult prog = start_program("F2");
    EXPECT_EQ(prog.exit_status, 3);
    EXPECT_NE(prog.out.find("no screen service"), std::string::npos) << prog.out;
}

}  // namespace
}  // namespace vxtest
