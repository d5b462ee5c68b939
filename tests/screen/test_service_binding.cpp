// Finding and binding the service: service_probe and service_bind.
#include <functional>

#include "platform/process.h"
#include "screen_fixture.h"

namespace vxtest {
namespace {

// Checks how a program finds the screen service on its drives and binds to it. A test puts an
// image on one or more drives, sets the command tail, and only then probes, since the probe's
// answer depends on both. Probing searches the drives for the identification and reports figures,
// while binding takes a drive number and looks at the check byte alone. The bound service is
// process-wide state, so a test that does both starts a new program in between.
struct Figures {
    // No expected figure is -7, so a field that still holds it after a probe was not written.
    int16_t display_kind = -7, drive = -7, screen_count = -7, capacity = -7, coprocessor = -7, figure_5 = -7,
            figure_6 = -7, result = -7;
};

Figures probe() {
    Figures f;
    vx::service_probe(f.display_kind, f.drive, f.screen_count, f.capacity, f.coprocessor, f.figure_5, f.figure_6,
                      f.result);
    return f;
}

void start_with_tail(std::vector<std::string> args) {
    std::vector<char*> argv;
    std::string name = "VX-MENU";
    argv.push_back(name.data());
    // The loop variable is a reference: data() must point into the strings of args, which last
    // until this function returns, not into a copy that dies with each turn.
    for (auto& a : args) argv.push_back(a.data());
    vx::set_program_identity("VX-MENU", static_cast<int>(argv.size()), argv.data());
}

// ------------------------------------------------------------ command tails

struct TailCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* meaning;
    std::vector<std::string> args;
    int16_t result;
};

class ProbeTailTest : public ScreenTest, public ::testing::WithParamInterface<TailCase> {};

TEST_P(ProbeTailTest, SlashZeroAsksForUtilityMode) {
    install(colour_image());
    start_with_tail(GetParam().args);
    EXPECT_EQ(probe().result, GetParam().result);
}

// A slash directly followed by 0 gives 2 wherever it stands, as in "X/0Y" or in a second word; a
// slash with another character or nothing after it, or a 0 alone, gives 1.
INSTANTIATE_TEST_SUITE_P(
    CommandTails, ProbeTailTest,
    ::testing::Values(TailCase{"slash_zero", {"/0"}, 2}, TailCase{"slash_one", {"/1"}, 1},
                      TailCase{"slash_last", {"ABC/"}, 1}, TailCase{"slash_alone", {"/"}, 1},
                      TailCase{"no_tail", {}, 1}, TailCase{"slash_zero_inside", {"X/0Y"}, 2},
                      TailCase{"slash_zero_in_second_word", {"/1", "/0"}, 2},
                      TailCase{"zero_without_slash", {"0"}, 1}),
    [](const ::testing::TestParamInfo<TailCase>& info) { return std::string(info.param.meaning); });

// ------------------------------------------------------------ the figures

TEST_F(ScreenTest, ProbeReportsTheFiguresOfTheService) {
    install(colour_image());
    start_with_tail({});
    const Figures f = probe();
    EXPECT_EQ(f.result, 1);
    EXPECT_EQ(f.display_kind, 2);
    // Drives count from A: as 0, so 2 is C: and, in the test with three drives, 4 is E:.
    EXPECT_EQ(f.drive, 2);
    EXPECT_EQ(f.screen_count, 3);
    EXPECT_EQ(f.capacity, 64);
    EXPECT_EQ(f.coprocessor, 1);
    EXPECT_EQ(f.figure_5, 5);
    EXPECT_EQ(f.figure_6, 6);
    EXPECT_TRUE(vx::service_started());
}

TEST_F(ScreenTest, ProbeSeesAMonochromeAdapterByItsVideoSegment) {
    install(mono_image());
    start_with_tail({});
    EXPECT_EQ(probe().display_kind, 1);
}

TEST_F(ScreenTest, ProbeSkipsDrivesWithoutTheServiceAndFindsItOnE) {
    // C: exists but holds no image; D: holds one with another identification.
    const fs::path d = root_ / "D", e = root_ / "E";
    fs::create_directories(d);
    fs::create_directories(e);
    ::setenv("VX_DRIVE_D", d.c_str(), 1);
    ::setenv("VX_DRIVE_E", e.c_str(), 1);
    std::vector<uint8_t> other = colour_image();
    other[3] = 't';  // "tulvaneS": compared byte for byte, case too
    write_service_image(d, other);
    write_service_image(e, colour_image());
    start_with_tail({});
    const Figures f = probe();
    EXPECT_EQ(f.result, 1);
    EXPECT_EQ(f.drive, 4);
}

// The first drive that carries the identification is the one bound: when its
// check byte is wrong the service does not count as present, even though a
// later drive holds a sound one.
TEST_F(ScreenTest, ProbeStopsAtTheFirstIdentifiedDriveEvenWhenItsCheckByteIsWrong) {
    const fs::path e = root_ / "E";
    fs::create_directories(e);
    ::setenv("VX_DRIVE_E", e.c_str(), 1);
    std::vector<uint8_t> unchecked = colour_image();
    // Offset 200h is the first byte after the 512-byte sector that holds the identification; a
    // sound image has FDh there.
    unchecked[0x200] = 0xF8;
    install(unchecked);                          // C:
    write_service_image(e, colour_image());  // E:
    start_with_tail({});
    const Figures f = probe();
    EXPECT_EQ(f.result, 0);
    // The figures are written only on success, so a failed probe leaves the caller's variables as
    // they were.
    EXPECT_EQ(f.drive, -7);
    EXPECT_EQ(f.display_kind, -7);
    EXPECT_EQ(f.screen_count, -7);
    EXPECT_FALSE(vx::service_bound());
}

// ------------------------------------------------------------ failures

struct FailureCase {
    const char* meaning;
    std::function<void(std::vector<uint8_t>&)> damage;  // nullptr: no image at all
    // The two results read in opposite ways: 0 from the probe means nothing was found, 0 from the
    // bind means success.
    int16_t probe_result;
    int16_t bind_result;
};

class BindingFailureTest : public ScreenTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BindingFailureTest, ProbeFindsNothingAndBindSaysWhetherTheCheckByteIsThere) {
    const FailureCase& c = GetParam();
    // An empty std::function tests false, so the missing_image case installs nothing.
    if (c.damage) {
        std::vector<uint8_t> image = colour_image();
        c.damage(image);
        install(image);
    }
    // With "/0" a successful probe would give 2; the expected 0 shows that a failure outranks
    // utility mode.
    start_with_tail({"/0"});
    const Figures f = probe();
    EXPECT_EQ(f.result, c.probe_result);
    if (c.probe_result == 0) {
        // Nothing else written.
        EXPECT_EQ(f.display_kind, -7);
        EXPECT_EQ(f.drive, -7);
        EXPECT_EQ(f.screen_count, -7);
        EXPECT_EQ(f.figure_6, -7);
    }
    // Drops what the probe left in memory, so the bind result comes from the image alone.
    next_program();
    int16_t result = -7;
    vx::service_bind(2, result);
    EXPECT_EQ(result, c.bind_result);
    // The library draws only when bound.
    vx::service_call_log().clear();
    vx::screen_write(1, 2, 1, 7, "x");
    // A successful bind must leave a call in the log; after a failed one the write must do
    // nothing.
    EXPECT_EQ(vx::service_call_log().empty(), c.bind_result != 0);
}

// Cutting the image to 512 bytes leaves offsets 0 to 1FFh, so the identification survives but the
// check byte at 200h is gone. Changing b[10], the last letter of the identification, stops the
// probe but not the bind.
INSTANTIATE_TEST_SUITE_P(
    Images, BindingFailureTest,
    ::testing::Values(
        FailureCase{"missing_image", nullptr, 0, 1},
        FailureCase{"short_image", [](std::vector<uint8_t>& b) { b.resize(512); }, 0, 1},
        FailureCase{"empty_image", [](std::vector<uint8_t>& b) { b.clear(); }, 0, 1},
        FailureCase{"wrong_identification", [](std::vector<uint8_t>& b) { b[10] = 'Z'; }, 0, 0},
        FailureCase{"wrong_check_byte", [](std::vector<uint8_t>& b) { b[0x200] = 0xF8; }, 0, 1},
        FailureCase{"check_byte_zero", [](std::vector<uint8_t>& b) { b[0x200] = 0x00; }, 0, 1}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.meaning); });

TEST_F(ScreenTest, BindToAnAbsentDriveFails) {
    int16_t result = -7;
    vx::service_bind(3, result);  // D: has no directory
    EXPECT_EQ(result, 1);
    vx::service_bind(-1, result);
    EXPECT_EQ(result, 1);
}

TEST_F(ScreenTest, RequestBlockAtAnOddPlaceOfTheSegmentIsFoundThroughItsParagraph) {
    std::vector<uint8_t> image = colour_image();
    // Only whole paragraphs count: 2345h / 10h = 234h, and 234h x 10h = 2340h, so the low digit 5
    // is dropped.
    set_word(image, 0x38, 0x2345);  // block at paragraph 9C00h + 234h: byte 2340h of the segment
    install(image);
    int16_t result = -7;
    vx::service_bind(2, result);
    ASSERT_EQ(result, 0);
    vx::screen_write(2, 3, 1, 0x07, "found");
    EXPECT_EQ(row(2, 3), "found");
    // The image's check byte, offset 200h, appears at 2340h + 200h = 2540h, so the image was
    // placed at the block and not at the start of the segment.
    EXPECT_EQ(vx::service_segment()[0x2340 + 0x200], 0xFD);
}

}  // namespace
}  // namespace vxtest
