// The service drive that `vx install` writes, `vx dump VXSVC.IMG` and
// `vx screens`.
#include <sstream>

#include "platform/process.h"
#include "screen_fixture.h"
#include "tools/dump.h"
#include "tools/install_service.h"

namespace vxtest {
namespace {

// The image of the default installation, byte by byte.
std::vector<uint8_t> expected_default_image() {
    // Bytes not set below must be zero in the installed image too, because the test compares the
    // whole vector, its length included.
    std::vector<uint8_t> b(1024, 0);
    b[0] = 0xEB; b[1] = 0x3C; b[2] = 0x90;
    const char id[] = "TulvaneS";
    // Copies eight letters to offsets 3 to 10 and leaves out the terminating zero of the array.
    for (size_t i = 0; i < 8; ++i) b[3 + i] = static_cast<uint8_t>(id[i]);
    // Words are stored low byte first: 00h, 02h is 0200h, or 512.
    b[0x0B] = 0x00; b[0x0C] = 0x02;  // 512 bytes per sector
    b[0x0D] = 1;                     // sectors per cluster
    b[0x0E] = 1;                     // reserved sectors
    b[0x10] = 1;                     // allocation tables
    b[0x11] = 16;                    // root entries
    b[0x13] = 2;                     // total sectors
    b[0x15] = 0xFD;                  // media descriptor
    b[0x16] = 1;                     // sectors per table
    b[0x36] = 1;                     // coprocessor
    b[0x3A] = 0x00; b[0x3B] = 0x9C;  // service segment 9C00h (block offset 0)
    b[0x3E] = 0x00; b[0x3F] = 0x04;  // handler 0400h
    b[0x40] = 0xFF; b[0x41] = 0x0F;  // 4095 paragraphs
    b[0x42] = 0x00; b[0x43] = 0x60;  // working memory segment 6000h
    b[0x5A] = 0xD4; b[0x5B] = 0x03;  // 3D4h
    b[0x5E] = 0x00; b[0x5F] = 0xB8;  // B800h
    // Video segments: screens 1-3 own pages B900h, BA00h, BB00h; 4-8 buffers 9000h + FAh x (s - 1).
    const uint16_t segments[8] = {0xB900, 0xBA00, 0xBB00, 0x92EE, 0x93E8, 0x94E2, 0x95DC, 0x96D6};
    // Each table holds one word per screen at base + 2 x s, so screen 1 starts two bytes after the
    // base. For the video segments, the word at 5Eh itself is the base segment B800h.
    for (int s = 1; s <= 8; ++s) {
        set_word(b, 0x5E + 2 * static_cast<size_t>(s), segments[s - 1]);
        // Screens 1 to 3 have a page of their own on the adapter; 4 to 8 live in memory buffers
        // and carry the flag. Buffers lie FAh paragraphs apart, which is 4000 bytes or 25 rows of
        // 80 two-byte cells: screen 4 is at 9000h + 3 x FAh = 92EEh.
        set_word(b, 0x74 + 2 * static_cast<size_t>(s), s <= 3 ? 0 : 1);
        // The high byte is the highlight attribute, the low byte the normal one.
        set_word(b, 0x8A + 2 * static_cast<size_t>(s), 0x0F07);
        // File-name buffers are 50h bytes apart, so screen 2 has 0550h.
        set_word(b, 0xA0 + 2 * static_cast<size_t>(s), static_cast<uint16_t>(0x0500 + 0x50 * (s - 1)));
    }
    b[0xBD] = 8;                     // screens
    b[0xBF] = 64;                    // capacity
    // With one reserved sector of 512 bytes the allocation table begins here, and its first byte
    // repeats the media descriptor FDh. Probe and bind use that byte as the check byte.
    b[0x200] = 0xFD; b[0x201] = 0xFF; b[0x202] = 0xFF;
    return b;
}

// Writes the drive with the real installer instead of the fixture's ready-made images, and reads
// the image back from disk.
class ServiceDriveTest : public ScreenTest {
protected:
    bool install_drive(const vx::ServiceImageOptions& options) { return vx::install_service_drive(drive_, options); }
    std::vector<uint8_t> image() { return read_bytes(drive_ / "VXSVC.IMG"); }
};

TEST_F(ServiceDriveTest, DefaultImageIsTheDocumentedSector) {
    ASSERT_TRUE(install_drive({}));
    EXPECT_EQ(image(), expected_default_image());
}

TEST_F(ServiceDriveTest, FreshStateFileAgreesWithTheImage) {
    vx::ServiceImageOptions o;
    o.monochrome = true;
    ASSERT_TRUE(install_drive(o));
    vx::ServiceState state;
    ASSERT_TRUE(vx::decode_service_state(read_bytes(drive_ / "VXSCREEN.DAT"), state));
    EXPECT_EQ(state.visible_page, 0);
    for (int s = 1; s <= 8; ++s) {
        // On the monochrome adapter even screens 1 to 3 are buffered, unlike in the default colour
        // image; the state file must carry the same flags as the image.
        EXPECT_EQ(state.pages[static_cast<size_t>(s)].buffered, 1) << "screen " << s;
        EXPECT_EQ(state.pages[static_cast<size_t>(s)].attribute_pair, 0x0F07) << "screen " << s;
        // The last cell, row 25 and column 80, shows that the page was filled to its end with
        // blanks in the normal attribute, the low byte of 0F07h.
        EXPECT_EQ(state.pages[static_cast<size_t>(s)].cells[24][79], (vx::Cell{' ', 0x07})) << "screen " << s;
    }
}

TEST_F(ServiceDriveTest, OptionsSetTheirFields) {
    vx::ServiceImageOptions o;
    o.monochrome = true;
    o.screen_count = 4;
    o.capacity = 2;
    o.coprocessor = 0;
    o.working_memory = 100;
    ASSERT_TRUE(install_drive(o));
    const std::vector<uint8_t> b = image();
    EXPECT_EQ(b[0x36], 0);
    // 100 fits into the low byte, so the high byte at 41h must be 0.
    EXPECT_EQ(b[0x40], 100);
    EXPECT_EQ(b[0x41], 0);
    // The monochrome adapter has its controller port at 3B4h and its video segment at B000h,
    // against 3D4h and B800h for colour.
    EXPECT_EQ(b[0x5A], 0xB4);
    EXPECT_EQ(b[0x5B], 0x03);
    EXPECT_EQ(b[0x5E], 0x00);
    EXPECT_EQ(b[0x5F], 0xB0);
    // Screens 1 to 4 exist; the tables keep their places whatever the count, and entries beyond it
    // stay zero.
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(b[0x74 + 2 * static_cast<size_t>(s)], 1) << "screen " << s << " buffered";
    EXPECT_EQ(b[0x5E + 2 * 5], 0);  // no screen 5
    EXPECT_EQ(b[0xA0 + 2 * 5], 0);
    EXPECT_EQ(b[0xBD], 4);
    EXPECT_EQ(b[0xBF], 2);
    EXPECT_EQ(b[0x200], 0xFD);
}

TEST_F(ServiceDriveTest, InstalledDriveIsFoundAndBound) {
    vx::ServiceImageOptions o;
    o.screen_count = 4;
    // A negative figure shows that the sign survives the 16-bit word in the image and the way back
    // through the probe.
    o.figure_5 = -3;
    ASSERT_TRUE(install_drive(o));
    // Started without a command tail, whatever an earlier test gave its program.
    char name[] = "VX-MENU";
    char* argv[] = {name};
    vx::set_program_identity("VX-MENU", 1, argv);
    int16_t kind = 0, drive = 0, count = 0, capacity = 0, coprocessor = 0, f5 = 0, f6 = 0, result = 0;
    vx::service_probe(kind, drive, count, capacity, coprocessor, f5, f6, result);
    // 1 and not 2, because the command tail set above holds no "/0".
    EXPECT_EQ(result, 1);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(f5, -3);
    // The fresh state file is read as such: nothing on the display yet.
    EXPECT_EQ(vx::service_state().visible_page, 0);
    vx::screen_show(4);  // a buffered screen on the colour adapter
    EXPECT_EQ(vx::service_state().visible_page, 4);
}

struct BadOption {
    const char* meaning;
    // A plain function pointer is enough, since the lambdas below capture nothing.
    void (*set)(vx::ServiceImageOptions&);
};

class BadOptionTest : public ServiceDriveTest, public ::testing::WithParamInterface<BadOption> {};

TEST_P(BadOptionTest, IsRefusedAndWritesNothing) {
    // Every other option keeps its accepted default, so a refusal can only come from the one field
    // the case changes.
    vx::ServiceImageOptions o;
    GetParam().set(o);
    EXPECT_FALSE(install_drive(o));
    // Options must be checked before the first write: a refused installation may leave neither
    // file behind.
    EXPECT_FALSE(fs::exists(drive_ / "VXSVC.IMG"));
    EXPECT_FALSE(fs::exists(drive_ / "VXSCREEN.DAT"));
}

// The cases lie just outside what is accepted: 8 screens and 4095 paragraphs are the defaults, so
// 9 and 4096 are one too many. A capacity of 40000 exceeds 32767, the largest int16_t the probe
// could report.
INSTANTIATE_TEST_SUITE_P(
    Options, BadOptionTest,
    ::testing::Values(BadOption{"no_screens", [](vx::ServiceImageOptions& o) { o.screen_count = 0; }},
                      BadOption{"nine_screens", [](vx::ServiceImageOptions& o) { o.screen_count = 9; }},
                      BadOption{"capacity_0", [](vx::ServiceImageOptions& o) { o.capacity = 0; }},
                      BadOption{"capacity_too_big", [](vx::ServiceImageOptions& o) { o.capacity = 40000; }},
                      BadOption{"working_memory_4096", [](vx::ServiceImageOptions& o) { o.working_memory = 4096; }},
                      BadOption{"working_memory_1", [](vx::ServiceImageOptions& o) { o.working_memory = 1; }}),
    [](const ::testing::TestParamInfo<BadOption>& info) { return std::string(info.param.meaning); });

// ---------------------------------------------------------------- vx dump

TEST(DumpServiceImage, NamesEveryField) {
    std::vector<uint8_t> b = colour_image();
    // A wrong check byte is reported in the listing but does not stop the dump, which still
    // returns 0.
    b[0x200] = 0xF8;
    std::ostringstream out;
    EXPECT_EQ(vx::dump_service_image(b, out), 0);
    const std::string text = out.str();
    // The padding between name and value is part of each string, so a changed column width fails
    // the test. Offsets follow the tables: screen 2's video segment is at 5Eh + 2 x 2 = 62h,
    // screen 3's buffered flag at 74h + 2 x 3 = 7Ah.
    for (const char* expected :
         {"003H  identification                     \"TulvaneS\"", "036H  coprocessor flag                   1",
          "03AH  service segment                    9C00H", "040H  working memory (paragraphs)        4095",
          "05AH  display controller port            03D4H", "05EH  base video segment                 B800H (colour)",
          "062H  screen 2 video segment             BA00H", "07AH  screen 3 buffered flag             1 (buffered)",
          "0A4H  screen 2 file-name buffer          0550H", "0BDH  number of screens                  3",
          "0C5H  figure 5                           5", "0C7H  figure 6                           6",
          "200H  check byte                         F8H (wrong"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin\n" << text;
}

TEST(DumpServiceImage, RefusesAFileOfTheWrongSize) {
    std::ostringstream out;
    // 512 bytes end just before the check byte at 200h; the size must be checked before anything
    // is printed, as the empty output shows.
    EXPECT_EQ(vx::dump_service_image(std::vector<uint8_t>(512, 0), out), 1);
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace vxtest
