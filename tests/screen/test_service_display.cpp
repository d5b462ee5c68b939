// The service stand-in: file display, function 1's result, and the state that
// VXSCREEN.DAT carries from one program to the next.
#include <cstring>
#include <functional>
#include <memory>

#include "platform/process.h"
#include "screen/file_view.h"
#include "screen_fixture.h"

namespace vxtest {
namespace {

std::string numbered_lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
}

// ------------------------------------------------ function 1 and its result

struct GotoCase {
    const char* meaning;
    int file_lines;  // -1: no file
    int16_t first_line;
    int16_t result;  // 0 shown, 1 beyond the end
    const char* row_2;  // what row 2 shows afterwards
};

class GotoLineTest : public ScreenTest, public ::testing::WithParamInterface<GotoCase> {};

TEST_P(GotoLineTest, ResultSaysWhetherTheLineLiesBeyondTheEnd) {
    const GotoCase& c = GetParam();
    bind();
    if (c.file_lines >= 0) write_file(drive_ / "REPORT.TXT", numbered_lines(c.file_lines));
    int16_t result = -1;
    vx::screen_define(2, 0, 0, 0x1F, 0x0F, 0x07, "C:\\REPORT.TXT", result);
    EXPECT_EQ(result, 0);
    vx::screen_goto_line(2, c.first_line, result);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(row(2, 2), c.row_2);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, GotoLineTest,
    ::testing::Values(GotoCase{"last_line", 30, 30, 0, "line 30"},
                      GotoCase{"one_past_the_end", 30, 31, 1, "line 1"},  // the page stays as it was
                      GotoCase{"far_past_the_end", 30, 3000, 1, "line 1"},
                      GotoCase{"second_page", 30, 23, 0, "line 23"},
                      GotoCase{"empty_file_line_1", 0, 1, 0, ""},
                      GotoCase{"empty_file_line_2", 0, 2, 1, ""},
                      GotoCase{"missing_file_line_1", -1, 1, 0, ""},
                      GotoCase{"line_0_is_line_1", 30, 0, 0, "line 1"}),
    [](const ::testing::TestParamInfo<GotoCase>& info) { return std::string(info.param.meaning); });

TEST_F(ScreenTest, AFileShowsTwentyTwoLinesAndLeavesTheFreeAndFrameLinesAlone) {
    bind();
    write_file(drive_ / "REPORT.TXT", numbered_lines(40));
    int16_t result = -1;
    vx::screen_define(2, 0, 0, 0x1F, 0x0F, 0x07, "C:\\REPORT.TXT", result);
    vx::screen_write(2, 24, 1, 0x07, "free line");
    vx::screen_write_status(2, 1, "frame line");
    vx::screen_goto_line(2, 5, result);
    EXPECT_EQ(row(2, 2), "line 5");
    EXPECT_EQ(row(2, 23), "line 26");
    EXPECT_EQ(row(2, 24), "free line");
    EXPECT_EQ(row(2, 25), "frame line");
    EXPECT_EQ(page(2).first_line, 5);
}

TEST_F(ScreenTest, TheFileIsReadAfreshAtEveryShow) {
    bind();
    write_file(drive_ / "REPORT.TXT", "old\r\n");
    int16_t result = -1;
    vx::screen_define(2, 0, 0, 0x1F, 0x0F, 0x07, "C:\\REPORT.TXT", result);
    write_file(drive_ / "REPORT.TXT", "new\r\n");
    vx::screen_goto_line(2, 1, result);
    EXPECT_EQ(row(2, 2), "new");
}

// ------------------------------------------------ layout of a shown file

TEST_F(ScreenTest, FileDisplayHandlesHighlightEndByteFormFeedAndTabs) {
    bind();
    write_file(drive_ / "SHOWN.TXT",
               "A\tB\r\n"                 // row 2: tab to column 9
               "x\x08hi\x08y\r\n"         // row 3: "hi" highlighted, 08h takes no cell
               "\x0c\r\n"                 // row 4: a form feed is an empty line
               "\x0cpage two\r\n"         // rows 5, 6: empty line, then the text
               "12345678\tnine\r\n"       // row 7: a tab at column 9 goes to 17
               "end\x1a" "hidden\r\n");   // row 8: the file ends at 1Ah
    int16_t result = -1;
    vx::screen_define(2, 0, 0, 0x1F, 0x4E, 0x17, "C:\\SHOWN.TXT", result);
    EXPECT_EQ(row(2, 2), "A       B");
    EXPECT_EQ(row(2, 3), "xhiy");
    EXPECT_EQ(cell(2, 3, 1), (vx::Cell{'x', 0x17}));
    EXPECT_EQ(cell(2, 3, 2), (vx::Cell{'h', 0x4E}));
    EXPECT_EQ(cell(2, 3, 3), (vx::Cell{'i', 0x4E}));
    EXPECT_EQ(cell(2, 3, 4), (vx::Cell{'y', 0x17}));
    EXPECT_EQ(row(2, 4), "");
    EXPECT_EQ(row(2, 5), "");
    EXPECT_EQ(row(2, 6), "page two");
    EXPECT_EQ(row(2, 7), "12345678        nine");
    EXPECT_EQ(row(2, 8), "end");
    EXPECT_EQ(row(2, 9), "");
    EXPECT_EQ(cell(2, 9, 1), (vx::Cell{' ', 0x17}));  // blank rows in the normal attribute
    // Seven lines: the eighth lies beyond the end.
    vx::screen_goto_line(2, 7, result);
    EXPECT_EQ(result, 0);
    vx::screen_goto_line(2, 8, result);
    EXPECT_EQ(result, 1);
}

TEST(FileView, AWindowKeepsOnlyItsLinesAndCountsThemAll) {
    std::string bytes;
    for (int i = 0; i < 100; ++i) bytes += "L" + std::to_string(i) + "\r\n";
    const vx::FileView view = vx::layout_text_file(bytes, 0x07, 0x0F, 95, 22);
    EXPECT_EQ(view.line_count, 100u);
    ASSERT_EQ(view.rows.size(), 5u);
    EXPECT_EQ(view.rows[0][0].ch, 'L');
    EXPECT_EQ(view.rows[0][1].ch, '9');
    EXPECT_EQ(view.rows[0][2].ch, '5');
}

TEST(FileView, LongLinesAreCutAndAnOpenHighlightEndsWithItsLine) {
    const std::string bytes = std::string(90, 'a') + "\n\x08" "bold\nplain";
    const auto lines = vx::layout_text_file(bytes, 0x07, 0x0F).rows;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0][79], (vx::Cell{'a', 0x07}));
    EXPECT_EQ(lines[1][0], (vx::Cell{'b', 0x0F}));
    EXPECT_EQ(lines[2][0], (vx::Cell{'p', 0x07}));
}

// ------------------------------------------------ across programs

TEST_F(ScreenTest, TheNextProgramFindsTheScreensAsTheLastOneLeftThem) {
    bind();
    write_file(drive_ / "REPORT.TXT", numbered_lines(40));
    int16_t result = -1;
    vx::screen_define(2, 2, 3, 0x1F, 0x0F, 0x17, "C:\\REPORT.TXT", result);
    vx::screen_goto_line(2, 10, result);
    vx::screen_write_title(2, 5, "TITLE");
    vx::screen_show(2);
    vx::run_shutdown_hooks();  // as at a hand-off
    next_program();   // the next program starts with nothing in memory

    int16_t again = -1;
    vx::service_bind(2, again);
    ASSERT_EQ(again, 0);
    EXPECT_EQ(row(2, 2), "line 10");
    EXPECT_EQ(row(2, 1), "    TITLE");
    EXPECT_EQ(page(2).file_name, "C:\\REPORT.TXT");
    EXPECT_EQ(page(2).first_line, 10);
    EXPECT_EQ(page(2).attribute_pair, 0x0F17);
    EXPECT_EQ(vx::service_state().visible_page, 2);
    EXPECT_EQ(vx::console_cells()[1][0].ch, 'l');
    // The block's displayed screen came back too: showing screen 2 again is no change.
    vx::service_port_log().clear();
    vx::screen_show(2);
    EXPECT_TRUE(vx::service_port_log().empty());
    // Scrolling without a reload uses the name the service kept.
    vx::screen_goto_line(2, 20, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(row(2, 2), "line 20");
}

struct DamageCase {
    const char* meaning;
    std::function<void(std::vector<uint8_t>&)> damage;
};

class DamagedStateTest : public ScreenTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedStateTest, GivesFreshScreens) {
    bind();
    vx::screen_write(2, 3, 1, 0x07, "saved text");
    vx::screen_show(2);
    ASSERT_TRUE(vx::service_save_state());
    next_program();
    std::vector<uint8_t> bytes = read_bytes(drive_ / "VXSCREEN.DAT");
    GetParam().damage(bytes);
    write_bytes(drive_ / "VXSCREEN.DAT", bytes);

    int16_t result = -1;
    vx::service_bind(2, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(row(2, 3), "");
    EXPECT_EQ(vx::service_state().visible_page, 0);
    vx::screen_write(2, 3, 1, 0x07, "still works");
    EXPECT_EQ(row(2, 3), "still works");
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedStateTest,
    ::testing::Values(DamageCase{"truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
                      DamageCase{"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
                      DamageCase{"one_byte_changed", [](std::vector<uint8_t>& b) { b[44 + 4000 + 2 * 160] ^= 0x40; }},
                      DamageCase{"wrong_magic", [](std::vector<uint8_t>& b) { b[0] = 'W'; }},
                      DamageCase{"longer", [](std::vector<uint8_t>& b) { b.push_back(0); }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.meaning); });

TEST_F(ScreenTest, AMissingStateFileGivesFreshScreens) {
    install(colour_image());
    int16_t result = -1;
    vx::service_bind(2, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(vx::service_state().visible_page, 0);
    EXPECT_EQ(cell(1, 1, 1), (vx::Cell{' ', 0x07}));
    EXPECT_EQ(page(1).attribute_pair, 0x0F07);  // from the image
}

// A state file written by hand: magic, version, page on the display, and one
// character on screen 2; the sum of the bytes closes it.
TEST(ScreenStateFile, ReadsAHandWrittenFile) {
    std::vector<uint8_t> b(36840, 0);
    std::memcpy(b.data(), "VXSCREEN", 8);
    b[8] = 1;                       // version
    b[10] = 2;                      // screen 2 on the display
    b[12] = 0x00; b[13] = 0x10;     // start address 1000h
    b[15] = 0x04;                   // colour select: red border
    b[18 + 0x0E] = 2;               // block 2Eh: displayed screen 2
    const size_t page2 = 44 + 4088;
    b[page2 + 0] = 'Q';             // row 1, column 1
    b[page2 + 1] = 0x1E;
    std::memcpy(&b[page2 + 4000], "C:\\X.TXT", 8);
    b[page2 + 4080] = 7;            // first line 7
    b[page2 + 4082] = 0x17; b[page2 + 4083] = 0x0F;  // attribute pair 0F17h
    uint32_t sum = 0;
    for (size_t i = 0; i < 36836; ++i) sum += b[i];
    for (int i = 0; i < 4; ++i) b[36836 + static_cast<size_t>(i)] = static_cast<uint8_t>(sum >> (8 * i));

    vx::ServiceState state;
    ASSERT_TRUE(vx::decode_service_state(b, state));
    EXPECT_EQ(state.visible_page, 2);
    EXPECT_EQ(state.start_address, 0x1000);
    EXPECT_EQ(state.colour_select, 4);
    EXPECT_EQ(state.live_fields[0x0E], 2);
    EXPECT_EQ(state.pages[2].cells[0][0], (vx::Cell{'Q', 0x1E}));
    EXPECT_EQ(state.pages[2].file_name, "C:\\X.TXT");
    EXPECT_EQ(state.pages[2].first_line, 7);
    EXPECT_EQ(state.pages[2].attribute_pair, 0x0F17);
    // Our writer gives back the same bytes.
    EXPECT_EQ(vx::encode_service_state(state), b);

    b[9] = 1;  // version 257
    vx::ServiceState untouched;
    EXPECT_FALSE(vx::decode_service_state(b, untouched));
}

// A good file sets every part of the state, whatever the state held before:
// the service takes it over without making the screens fresh first.
TEST(ScreenStateFile, TakesOverEveryPartOfTheStateWhateverItHeld) {
    vx::ServiceState written = vx::fresh_service_state();
    written.visible_page = 3;
    written.start_address = 0x0800;
    written.colour_select = 2;
    written.pages[3].cells[4][5] = vx::Cell{'Z', 0x4E};
    written.pages[3].file_name = "C:\\A.TXT";
    written.pages[3].first_line = 12;
    const std::vector<uint8_t> b = vx::encode_service_state(written);

    auto scribbled = std::make_unique<vx::ServiceState>();
    for (vx::ScreenPage& p : scribbled->pages) {
        for (auto& row : p.cells) row.fill(vx::Cell{'#', 0x70});
        p.file_name = "C:\\OLD.TXT";
        p.first_line = 99;
        p.attribute_pair = 0x1234;
        p.buffered = 1;
    }
    scribbled->visible_page = 9;
    scribbled->start_address = 0x7777;
    scribbled->mode_control = 0x55;
    scribbled->colour_select = 0x0F;
    scribbled->display_page_source = 4;
    scribbled->live_fields.fill(0xAA);
    scribbled->display_kind = 9;
    scribbled->reload_flag = 9;
    auto fresh = std::make_unique<vx::ServiceState>(vx::fresh_service_state());
    ASSERT_TRUE(vx::decode_service_state(b, *scribbled));
    ASSERT_TRUE(vx::decode_service_state(b, *fresh));

    EXPECT_EQ(vx::encode_service_state(*scribbled), b);
    EXPECT_EQ(scribbled->mode_control, fresh->mode_control);
    EXPECT_EQ(scribbled->display_page_source, fresh->display_page_source);
    for (size_t n = 0; n < scribbled->pages.size(); ++n) {
        const vx::ScreenPage& got = scribbled->pages[n];
        const vx::ScreenPage& want = fresh->pages[n];
        EXPECT_TRUE(got.cells == want.cells) << "page " << n;
        EXPECT_EQ(got.file_name, want.file_name) << "page " << n;
        EXPECT_EQ(got.first_line, want.first_line) << "page " << n;
        EXPECT_EQ(got.attribute_pair, want.attribute_pair) << "page " << n;
        EXPECT_EQ(got.buffered, want.buffered) << "page " << n;
    }
}

// Pages full of FFh bytes give the largest sum a state file can have: it is
// still read, and a sum one off is not.
TEST(ScreenStateFile, TheSumOfPagesFullOfTheLargestBytesIsChecked) {
    std::vector<uint8_t> b(36840, 0xFF);
    std::fill_n(b.begin(), 44, uint8_t{0});
    std::memcpy(b.data(), "VXSCREEN", 8);
    b[8] = 1;  // version
    uint32_t sum = 0;
    for (size_t i = 0; i < 36836; ++i) sum += b[i];
    for (int i = 0; i < 4; ++i) b[36836 + static_cast<size_t>(i)] = static_cast<uint8_t>(sum >> (8 * i));
    vx::ServiceState state;
    ASSERT_TRUE(vx::decode_service_state(b, state));
    EXPECT_EQ(state.pages[9].cells[24][79], (vx::Cell{0xFF, 0xFF}));

    b[36836] = static_cast<uint8_t>(b[36836] + 1);
    vx::ServiceState untouched;
    EXPECT_FALSE(vx::decode_service_state(b, untouched));
}

}  // namespace
}  // namespace vxtest
