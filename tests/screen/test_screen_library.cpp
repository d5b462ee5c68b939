// The screen library's rules: what reaches the service for each routine.
#include <functional>

#include "platform/console.h"
#include "platform/process.h"
#include "screen_fixture.h"

namespace vxtest {
namespace {

using vx::PortWrite;

// ---------------------------------------------------------------- text writes

struct TextCase {
    // Also the test's name, through the generator at the end of the suite, so it has to be unique
    // and hold only letters, digits and underscores.
    const char* meaning;
    // Calls one routine with its own fixed screen, row and column; the text is its only argument.
    std::function<void(const std::string&)> write;
    // Has to repeat the column used inside `write`, since the test compares it with the one in the
    // request.
    int column;
    int text_length;
    // When false the log must stay empty, and `sent_length` and `function` are not looked at.
    bool sent;
    int sent_length;
    int function;
};

class TextWriteTest : public ScreenTest, public ::testing::WithParamInterface<TextCase> {};

// bind() empties the logs after binding, so whatever the call log holds afterwards comes from the
// one write under test.
TEST_P(TextWriteTest, SendsTheLengthTheColumnAllows) {
    bind();
    const TextCase& c = GetParam();
    const std::string text(static_cast<size_t>(c.text_length), 'x');
    c.write(text);
    const auto& calls = vx::service_call_log();
    if (!c.sent) {
        EXPECT_TRUE(calls.empty());
        return;
    }
    // Stops here on a wrong count, because calls[0] would not exist in an empty log.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, c.function);
    EXPECT_EQ(calls[0].column, c.column);
    EXPECT_EQ(calls[0].length, c.sent_length);
    // The text in the request is cut to the sent length too: 11 of 20 characters from column 70,
    // and an empty text when the length is 0.
    EXPECT_EQ(calls[0].text, text.substr(0, static_cast<size_t>(c.sent_length)));
}

// Builds a case for the plain write, which is expected as function 3. The lambda takes the column
// by value because it runs long after this function has returned.
TextCase write_case(const char* meaning, int column, int length, bool sent, int sent_length) {
    return {meaning, [column](const std::string& t) { vx::screen_write(2, 5, static_cast<int16_t>(column), 0x1F, t); },
            column, length, sent, sent_length, 3};
}

// The plain, status, title and displayed writes send at most 80 - column + 1 characters: 11 from
// column 70, 6 from column 75. At column 81 that is 0 and a request still goes out; at column 82
// it would be -1 and nothing is sent. Marked writes are not shortened to the row, since their 08h
// marks count in the length but fill no cell; they stop only at 255.
INSTANTIATE_TEST_SUITE_P(
    ColumnRules, TextWriteTest,
    ::testing::Values(
        write_case("column_81_sends_length_0", 81, 20, true, 0),
        write_case("column_82_sends_nothing", 82, 20, false, 0),
        write_case("column_70_twenty_characters_sends_11", 70, 20, true, 11),
        write_case("column_1_full_row_sends_80", 1, 80, true, 80),
        write_case("empty_text_sends_nothing", 10, 0, false, 0),
        TextCase{"marked_column_70_sends_all_20",
                 [](const std::string& t) { vx::screen_write_marked(2, 5, 70, 0x1E, 0x17, t); }, 70, 20, true, 20, 3},
        TextCase{"marked_300_characters_sends_the_byte_limit_255",
                 [](const std::string& t) { vx::screen_write_marked(2, 5, 1, 0x1E, 0x17, t); }, 1, 300, true, 255, 3},
        TextCase{"marked_column_82_sends_nothing",
                 [](const std::string& t) { vx::screen_write_marked(2, 5, 82, 0x1E, 0x17, t); }, 82, 20, false, 0, 3},
        TextCase{"marked_empty_text_sends_nothing",
                 [](const std::string& t) { vx::screen_write_marked(2, 5, 1, 0x1E, 0x17, t); }, 1, 0, false, 0, 3},
        TextCase{"status_column_70_sends_11", [](const std::string& t) { vx::screen_write_status(2, 70, t); }, 70, 20,
                 true, 11, 3},
        TextCase{"title_column_81_sends_length_0", [](const std::string& t) { vx::screen_write_title(2, 81, t); }, 81,
                 5, true, 0, 5},
        TextCase{"displayed_column_75_sends_6",
                 [](const std::string& t) { vx::screen_write_displayed(1, 75, 14, t); }, 75, 10, true, 6, 6}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.meaning); });

TEST_F(ScreenTest, MarkedWriteCarriesBothAttributesAndTogglesOn08h) {
    bind();
    // The literals are split after each 08h because a hex escape takes in the hex digits that
    // follow it; c, d and e would otherwise become part of the escape.
    vx::screen_write_marked(2, 7, 3, 0x1E, 0x17, "ab\x08" "cd\x08" "e");
    EXPECT_EQ(row(2, 7), "  abcde");
    // The text starts in the second attribute, 17h; the first 08h changes to 1Eh and the next one
    // back. The marks take no column, so a to e fill columns 3 to 7 without gaps.
    EXPECT_EQ(cell(2, 7, 3), (vx::Cell{'a', 0x17}));
    EXPECT_EQ(cell(2, 7, 5), (vx::Cell{'c', 0x1E}));
    EXPECT_EQ(cell(2, 7, 6), (vx::Cell{'d', 0x1E}));
    EXPECT_EQ(cell(2, 7, 7), (vx::Cell{'e', 0x17}));
}

// The request carries the full 20 characters, so the cut is made while the cells are filled:
// columns 70 to 80 take 11 and the other 9 are dropped.
TEST_F(ScreenTest, MarkedWriteBeyondTheRowIsCutAtColumn80NotWrapped) {
    bind();
    vx::screen_write_marked(2, 7, 70, 0x1E, 0x17, std::string(20, 'm'));
    EXPECT_EQ(row(2, 7), std::string(69, ' ') + std::string(11, 'm'));
    EXPECT_EQ(row(2, 8), "");
}

TEST_F(ScreenTest, StatusAndTitleUseTheFrameAttributeOnTheirLines) {
    bind();
    int16_t result = -1;
    // Neither write below is given an attribute; both take the frame attribute 4Eh set here, not
    // the pair 0Fh and 07h.
    vx::screen_define(2, 0, 0, 0x4E, 0x0F, 0x07, "", result);
    vx::screen_write_status(2, 3, "STATUS");
    vx::screen_write_title(2, 10, "TITLE");
    EXPECT_EQ(row(2, 25), "  STATUS");
    EXPECT_EQ(cell(2, 25, 3).attr, 0x4E);
    EXPECT_EQ(row(2, 1), "         TITLE");
    EXPECT_EQ(cell(2, 1, 10).attr, 0x4E);
}

TEST_F(ScreenTest, DisplayedWriteLandsOnTheScreenOnTheDisplay) {
    bind();
    vx::screen_show(2);
    vx::screen_write_displayed(1, 66, 14, "12:00:00");
    // Columns count from 1 and the string from 0, so column 66 is at index 65. The call names no
    // screen: its arguments are row, column, attribute and text.
    EXPECT_EQ(row(2, 1).substr(65), "12:00:00");
    EXPECT_EQ(row(1, 1), "");
}

// ---------------------------------------------------------- screens below 1

TEST_F(ScreenTest, ScreenBelowOneIsScreenOneForDefineAndTheWrites) {
    bind();
    int16_t result = -1;
    vx::screen_define(0, 0, 0, 0x70, 0x0F, 0x07, "", result);
    EXPECT_EQ(result, 0);
    vx::screen_write(-3, 4, 1, 0x07, "write");
    vx::screen_write_marked(0, 5, 1, 0x0F, 0x07, "marked");
    vx::screen_write_status(0, 1, "status");
    vx::screen_write_title(0, 1, "title");
    EXPECT_EQ(row(1, 4), "write");
    EXPECT_EQ(row(1, 5), "marked");
    EXPECT_EQ(row(1, 25), "status");
    EXPECT_EQ(row(1, 1), "title");
    // The requests themselves must name screen 1, for the define as well as the writes, so the
    // number is raised before the service is called.
    for (const auto& call : vx::service_call_log()) EXPECT_EQ(call.screen, 1);
}

TEST_F(ScreenTest, ScreenBelowOneMakesGotoLoadAndRecolourDoNothing) {
    bind();
    int16_t result = -1;
    vx::screen_goto_line(0, 5, result);
    // The -1 set before the call shows that the routine does write its result, and reports 0
    // although it did nothing.
    EXPECT_EQ(result, 0);
    vx::screen_load_file(0, "C:\\ANY.TXT");
    vx::screen_set_colours(-1, 0x70, 0x0F, 0x07);
    EXPECT_TRUE(vx::service_call_log().empty());
    // Unlike the define and the writes, a load for screen 0 must not fall through to screen 1.
    EXPECT_EQ(page(1).file_name, "");
}

// --------------------------------------------------------------- screen_show

TEST_F(ScreenTest, ShowingAnOwnMemoryScreenProgramsTheColourAdapter) {
    bind();
    vx::screen_set_colours(2, 0x1F, 0x1E, 0x47);  // normal attribute: red background (4)
    // Drops whatever the recolouring wrote to the ports, so that the comparison sees the show
    // alone.
    vx::service_port_log().clear();
    vx::screen_show(2);
    // BA00h - B800h = 200h paragraphs: start address 1000h words.
    const std::vector<PortWrite> expected = {
        {0x3D8, 0x09, 8}, {0x3D9, 0x04, 8}, {0x3D4, 0x100C, 16}, {0x3D4, 0x000D, 16}};
    // Each 16-bit write carries the register number in its low byte and the value in its high
    // byte: start address 1000h goes out as 10h to register 0Ch and 00h to register 0Dh. The 04h
    // sent to 3D9h is the background of attribute 47h.
    EXPECT_EQ(vx::service_port_log(), expected);
    EXPECT_EQ(vx::service_state().visible_page, 2);
    EXPECT_EQ(vx::console_border(), 4);
}

// A screen with its own video memory is already up to date while displayed, so a second show needs
// neither a copy nor port writes.
TEST_F(ScreenTest, ShowingTheDisplayedOwnMemoryScreenAgainChangesNothing) {
    bind();
    vx::screen_show(1);
    vx::service_port_log().clear();
    vx::service_call_log().clear();
    vx::screen_show(1);
    EXPECT_TRUE(vx::service_port_log().empty());
    EXPECT_TRUE(vx::service_call_log().empty());
    EXPECT_EQ(vx::service_state().visible_page, 1);
}

// Screen 3 lives in a buffer, so showing it takes a copy request, function 2, even when it is
// displayed already. The start address stays 0 and the colour register gets 0, the background of
// the image's pair 0F07h.
TEST_F(ScreenTest, ShowingABufferedScreenCopiesItEveryTime) {
    bind();
    const std::vector<PortWrite> expected = {
        {0x3D8, 0x09, 8}, {0x3D9, 0x00, 8}, {0x3D4, 0x000C, 16}, {0x3D4, 0x000D, 16}};
    for (int time = 1; time <= 2; ++time) {
        vx::service_port_log().clear();
        vx::service_call_log().clear();
        vx::screen_show(3);
        ASSERT_EQ(vx::service_call_log().size(), 1u) << "time " << time;
        EXPECT_EQ(vx::service_call_log()[0].function, 2);
        EXPECT_EQ(vx::service_port_log(), expected) << "time " << time;
        EXPECT_EQ(vx::service_state().visible_page, 3);
    }
}

// The image's controller port 3B4h decides this: no mode or colour register is written. Screen 2
// is buffered here, so its start address is 0 and not the 1000h of the colour image.
TEST_F(ScreenTest, MonochromeAdapterGetsOnlyTheTwoStartRegisters) {
    bind(mono_image());
    vx::screen_show(2);
    const std::vector<PortWrite> expected = {{0x3B4, 0x000C, 16}, {0x3B4, 0x000D, 16}};
    EXPECT_EQ(vx::service_port_log(), expected);
    EXPECT_EQ(vx::service_state().visible_page, 2);
}

TEST_F(ScreenTest, TheConsoleShowsTheDisplayedScreen) {
    bind();
    vx::screen_write(2, 3, 5, 0x1E, "on screen two");
    vx::screen_show(2);
    // Console cells count from 0, so [2][4] is row 3, column 5.
    EXPECT_EQ(vx::console_cells()[2][4], (vx::Cell{'o', 0x1E}));
    vx::screen_write(2, 3, 5, 0x1E, "O");  // a write to the displayed screen shows at once
    EXPECT_EQ(vx::console_cells()[2][4], (vx::Cell{'O', 0x1E}));
    vx::screen_write(1, 3, 5, 0x1E, "hidden");  // not displayed: the console keeps screen 2
    EXPECT_EQ(vx::console_cells()[2][4], (vx::Cell{'O', 0x1E}));
}

TEST_F(ScreenTest, SecondPageTakesScreenOnesWritesUntilScreenOneIsShownAgain) {
    bind();
    vx::screen_show(1);
    vx::screen_write(1, 12, 4, 0x07, "first page");
    vx::screen_second_page();
    EXPECT_EQ(vx::service_state().visible_page, vx::SECOND_PAGE);
    // The call still names screen 1; while the second page is up, its text goes there and screen 1
    // keeps its old contents.
    vx::screen_write_marked(1, 14, 6, 0x1E, 0x17, "box text");
    EXPECT_EQ(row(vx::SECOND_PAGE, 14), "     box text");
    EXPECT_EQ(row(1, 12), "   first page");
    EXPECT_EQ(row(1, 14), "");
    EXPECT_EQ(vx::console_cells()[13][5].ch, 'b');
    // A title write still belongs to screen 1 itself.
    vx::screen_write_title(1, 75, "0003");
    EXPECT_EQ(row(1, 1).substr(74), "0003");
    EXPECT_EQ(row(vx::SECOND_PAGE, 1), "");

    // Showing screen 1 ends the redirection and brings back its first text, which the box never
    // touched; the next write lands on screen 1 again.
    vx::screen_show(1);
    EXPECT_EQ(vx::service_state().visible_page, 1);
    EXPECT_EQ(vx::console_cells()[11][3].ch, 'f');
    vx::screen_write(1, 13, 1, 0x07, "after");
    EXPECT_EQ(row(1, 13), "after");
}

// ------------------------------------------------------------- screen_define

TEST_F(ScreenTest, DefineWithZerosKeepsDisplayKindStyleAndFrame) {
    bind();
    int16_t result = -1;
    // Sets display kind 2, style 5 and frame attribute 1Eh to values other than zero, so that the
    // zeros of the next define can be seen to leave them alone.
    vx::screen_define(2, 2, 5, 0x1E, 0x0F, 0x17, "", result);
    vx::screen_define(2, 0, 0, 0, 0x0E, 0x71, "", result);
    const vx::ServiceState& st = vx::service_state();
    EXPECT_EQ(st.display_kind, 2);
    // live_fields starts at offset 20h of the block, hence the subtraction in the indexes below.
    // The pair holds the highlight attribute in its high byte and the normal one in its low byte:
    // 0Eh and 71h give 0E71h.
    EXPECT_EQ(st.live_fields[0x2B - 0x20], 5);      // style byte
    EXPECT_EQ(st.live_fields[0x2C - 0x20], 0x1E);   // frame attribute, low byte
    EXPECT_EQ(st.pages[2].attribute_pair, 0x0E71);  // the pair always taken
    EXPECT_EQ(st.live_fields[0x22 - 0x20], 0x71);   // and made the current pair
    EXPECT_EQ(st.live_fields[0x23 - 0x20], 0x0E);
}

TEST_F(ScreenTest, LoadFileTakesTheNewNameAndRecolourKeepsIt) {
    bind();
    write_file(drive_ / "ONE.TXT", "one\r\n");
    write_file(drive_ / "TWO.TXT", "two\r\n");
    int16_t result = -1;
    // A define with a file name loads the file at once; its first line appears on row 2, below the
    // title line.
    vx::screen_define(3, 0, 0, 0x1F, 0x0F, 0x07, "C:\\ONE.TXT", result);
    EXPECT_EQ(row(3, 2), "one");
    vx::screen_load_file(3, "C:\\TWO.TXT");
    EXPECT_EQ(page(3).file_name, "C:\\TWO.TXT");
    EXPECT_EQ(row(3, 2), "two");
    vx::screen_set_colours(3, 0x2F, 0x0E, 0x30);
    EXPECT_EQ(page(3).file_name, "C:\\TWO.TXT");
    // The recolouring also repaints the text already loaded, here in the new normal attribute.
    EXPECT_EQ(cell(3, 2, 1), (vx::Cell{'t', 0x30}));
    EXPECT_EQ(cell(3, 25, 1).attr, 0x2F);  // frame line in the new frame attribute
}

// ------------------------------------------------------------- file_has_data

struct FileCase {
    const char* meaning;
    // The name passed to the routine; the file created is DATA.TXT on drive C: whatever stands
    // here.
    const char* name;
    int size;  // -1: do not create
    // 0 when the file holds at least one byte, 1 otherwise.
    int16_t result;
};

class FileHasDataTest : public ScreenTest, public ::testing::WithParamInterface<FileCase> {};

// There is no bind() here: the check needs only the drive set up by the fixture, not the screen
// service.
TEST_P(FileHasDataTest, ResultSaysWhetherTheFileHoldsData) {
    const FileCase& c = GetParam();
    if (c.size >= 0) write_file(drive_ / "DATA.TXT", std::string(static_cast<size_t>(c.size), 'z'));
    int16_t result = -1;
    vx::file_has_data(c.name, result);
    EXPECT_EQ(result, c.result);
}

// Case and trailing blanks in a name do not matter, but the drive letter does: the absent_drive
// case creates its file on C: and still expects 1. A directory counts as no data.
INSTANTIATE_TEST_SUITE_P(Files, FileHasDataTest,
                         ::testing::Values(FileCase{"missing_file", "C:\\DATA.TXT", -1, 1},
                                           FileCase{"empty_file", "C:\\DATA.TXT", 0, 1},
                                           FileCase{"one_byte", "C:\\DATA.TXT", 1, 0},
                                           FileCase{"lower_case_name", "c:\\data.txt", 3, 0},
                                           FileCase{"trailing_blanks", "C:\\DATA.TXT   ", 3, 0},
                                           FileCase{"blank_name", "                              ", -1, 1},
                                           FileCase{"absent_drive", "Q:\\DATA.TXT", 3, 1},
                                           FileCase{"a_directory", "C:\\", -1, 1}),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.meaning); });

// ---------------------------------------------------------------- unbound

TEST_F(ScreenTest, RoutinesBeforeABindDoNothing) {
    // The image is in place but not bound, so it is the missing binding that keeps the routines
    // idle, not a missing service.
    install(colour_image());
    int16_t result = -1;
    vx::screen_define(1, 0, 0, 0, 0x0F, 0x07, "", result);
    // Without a binding the define reports failure with 1, while the goto below reports 0.
    EXPECT_EQ(result, 1);
    vx::screen_goto_line(1, 3, result);
    EXPECT_EQ(result, 0);
    vx::screen_write(1, 1, 1, 7, "x");
    vx::screen_show(1);
    vx::screen_second_page();
    EXPECT_TRUE(vx::service_call_log().empty());
    EXPECT_TRUE(vx::service_port_log().empty());
}

TEST_F(ScreenTest, ScreensBeyondTheServiceCountAreLeftAlone) {
    bind();
    vx::screen_write(4, 1, 1, 7, "x");  // the image offers three screens
    vx::screen_write(9, 1, 1, 7, "x");  // beyond the block's tables
    int16_t result = -1;
    vx::screen_define(200, 0, 0, 0, 0x0F, 0x07, "", result);
    EXPECT_EQ(result, 1);
    vx::screen_show(9);
    EXPECT_TRUE(vx::service_port_log().empty());
    // The service's state has a page 4 even though the image offers three screens, so a stray
    // write would show up here.
    EXPECT_EQ(row(4, 1), "");
}

}  // namespace
}  // namespace vxtest

namespace vxtest {
namespace {

// The log may drop old requests but has to keep the newest: after 20000 writes the last entry must
// be the copy request, function 2, from showing buffered screen 3.
TEST_F(ScreenTest, ALongRunDoesNotGrowTheRequestLogWithoutEnd) {
    bind();
    for (int i = 0; i < 20000; ++i) vx::screen_write_displayed(1, 66, 14, std::to_string(i));
    vx::screen_show(3);
    EXPECT_LT(vx::service_call_log().size(), 20000u);
    EXPECT_EQ(vx::service_call_log().back().function, 2);
}

}  // namespace
}  // namespace vxtest
