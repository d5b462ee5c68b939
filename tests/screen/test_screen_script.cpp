// End to end: a key script drives a headless program in a fresh installation,
// and `vx screens` shows what it wrote, also after a second program.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "screen_fixture.h"

namespace vxtest {
namespace {

const std::string BIN = VX_BIN_DIR;

// Runs a shell command (at most 60 seconds); its exit status and output.
struct Outcome {
    int status = -1;
    std::string out;
};

Outcome run_command(const std::string& command) {
    Outcome r;
    FILE* pipe = ::popen(("timeout 60 " + command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return r;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class ScreenScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vx-script-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        const Outcome install = run_command(BIN + "/vx install " + quoted(dir_.string()));
        ASSERT_EQ(install.status, 0) << install.out;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    Outcome start_program(const std::string& keys, const std::string& args = "") {
        return run_command("env -C " + quoted(dir_.string()) + " VX_DRIVE_C=" + quoted((dir_ / "C").string()) +
                   " VX_DISPLAY=none VX_SOUND=off VX_KEYS=" + quoted(keys) + " " + BIN + "/prog_screen_script " + args);
    }

    std::string screens() {
        const Outcome r = run_command(BIN + "/vx screens " + quoted(dir_.string()));
        EXPECT_EQ(r.status, 0) << r.out;
        return r.out;
    }

    // The block of `vx screens` output that belongs to screen n.
    static std::string screen_block(const std::string& all, int n) {
        const std::string head = "\nscreen " + std::to_string(n) + " ";
        const size_t at = all.find(head);
        if (at == std::string::npos) return {};
        const size_t end = all.find("\nscreen ", at + head.size());
        return all.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    }

    fs::path dir_;
};

TEST_F(ScreenScriptTest, KeysWrittenOnScreenTwoShowInVxScreens) {
    const Outcome prog = start_program("F2 \"abc\" ENTER DOWN ALT-1 \"x y\"");
    ASSERT_EQ(prog.status, 0) << prog.out;
    const std::string all = screens();
    EXPECT_NE(all.find("display: screen 2\n"), std::string::npos) << all;
    const std::string block = screen_block(all, 2);
    EXPECT_NE(block.find("title: KEY SCRIPT\n"), std::string::npos) << block;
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
    EXPECT_EQ(state.pages[2].cells[1][0], (vx::Cell{'F', 0x1E}));
    EXPECT_EQ(state.pages[2].cells[2][0], (vx::Cell{'t', 0x17}));
    EXPECT_EQ(state.pages[2].cells[24][0], (vx::Cell{'E', 0x1F}));
}

TEST_F(ScreenScriptTest, TheNextProgramFindsScreenTwoAsTheFirstLeftIt) {
    ASSERT_EQ(start_program("F5").status, 0);
    const Outcome again = start_program("", "/again");
    ASSERT_EQ(again.status, 0) << again.out;
    const std::string block = screen_block(screens(), 2);
    EXPECT_NE(block.find(" 2| F5\n"), std::string::npos) << block;
    EXPECT_NE(block.find("24| SECOND RUN\n"), std::string::npos) << block;
    EXPECT_NE(block.find("frame: END OF INPUT\n"), std::string::npos) << block;
}

TEST_F(ScreenScriptTest, EmptyScriptEndsAtOnce) {
    const Outcome prog = start_program("");
    ASSERT_EQ(prog.status, 0) << prog.out;
    const std::string block = screen_block(screens(), 2);
    EXPECT_NE(block.find(" 2|\n"), std::string::npos) << block;
    EXPECT_NE(block.find("frame: END OF INPUT\n"), std::string::npos) << block;
}

TEST_F(ScreenScriptTest, ADamagedStateFileIsReportedByVxScreensAndReplacedByTheNextProgram) {
    write_bytes(dir_ / "C" / "VXSCREEN.DAT", {1, 2, 3});
    const Outcome damaged = run_command(BIN + "/vx screens " + quoted(dir_.string()));
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.out.find("damaged"), std::string::npos) << damaged.out;
    ASSERT_EQ(start_program("F3").status, 0);
    EXPECT_NE(screen_block(screens(), 2).find(" 2| F3\n"), std::string::npos);
}

TEST_F(ScreenScriptTest, WithoutAServiceImageTheProgramEndsWithItsMessage) {
    fs::remove(dir_ / "C" / "VXSVC.IMG");
    const Outcome prog = start_program("F2");
    EXPECT_EQ(prog.status, 3);
    EXPECT_NE(prog.out.find("no screen service"), std::string::npos) << prog.out;
}

}  // namespace
}  // namespace vxtest
