// The console: its cells in headless mode, and the escape sequences the
// terminal backend sends for them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/console.h"
#include "platform/terminal.h"

namespace vx {
namespace {

// This test program never draws on the terminal it may run in.
const bool headless = [] { return ::setenv("VX_DISPLAY", "none", 1) == 0; }();

// Takes a row counted from 1, as console_write does, while the grid counts from 0. The result
// holds code page 437 bytes, one for each cell, and not UTF-8.
std::string row_text(int row) {
    std::string s;
    for (const Cell& c : console_cells()[static_cast<size_t>(row - 1)]) s += static_cast<char>(c.ch);
    return s;
}

TEST(HeadlessConsole, KeepsTheCellsItIsGiven) {
    ASSERT_TRUE(headless);
    EXPECT_EQ(console_backend(), DisplayBackend::none);
    console_clear(0x1F);
    EXPECT_EQ(console_cells()[0][0], (Cell{' ', 0x1F}));
    EXPECT_EQ(console_cells()[24][79], (Cell{' ', 0x1F}));

    // Row 5, column 10 is cell [4][9], so the three characters fill columns 9 to 11 of the grid.
    // Cell 12 must still have the blank and the colour of the clear, which shows that the write
    // stopped at the end of its text.
    console_write(5, 10, "\xC9\xCD\xBB", 0x4E);
    EXPECT_EQ(console_cells()[4][9], (Cell{0xC9, 0x4E}));
    EXPECT_EQ(console_cells()[4][11], (Cell{0xBB, 0x4E}));
    EXPECT_EQ(console_cells()[4][12], (Cell{' ', 0x1F}));
}

// One write near an edge and the place to look afterwards. Rows and columns count from 1, and
// check_row may differ from row when the write should have no effect.
struct Clip {
    const char* meaning;
    int row, column;
    const char* text;
    int check_row;
    const char* expected_row_start;  // the first characters of the row afterwards
    int from_column;
};
// GoogleTest finds this by argument-dependent lookup and names the case by its meaning, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const Clip& c, std::ostream* os) { *os << c.meaning; }

class ConsoleClipping : public ::testing::TestWithParam<Clip> {};

TEST_P(ConsoleClipping, AtTheEdge) {
    const Clip& c = GetParam();
    // The cells are shared by the whole process, so each case starts from a cleared screen and not
    // from the text of the one before.
    console_clear(0x07);
    console_write(c.row, c.column, c.text, 0x07);
    const std::string row = row_text(c.check_row);
    // The comparison covers just as many characters as are expected. For column 80 it is
    // substr(79, 1), which must be "x".
    EXPECT_EQ(row.substr(static_cast<size_t>(c.from_column - 1), std::string(c.expected_row_start).size()),
              c.expected_row_start)
        << c.meaning;
}

// Starting at column -1, "abcd" puts a at -1 and b at 0, so c is the first character to land, in
// column 1. The cases for rows 26 and 0 look at rows 25 and 1, where the text would turn up if the
// row were moved to the nearest valid one instead of being refused.
INSTANTIATE_TEST_SUITE_P(
    Edges, ConsoleClipping,
    ::testing::Values(Clip{"last column keeps one character", 1, 80, "xyz", 1, "x", 80},
                      Clip{"left of column 1 is cut", 2, -1, "abcd", 2, "cd  ", 1},
                      Clip{"row 25 is the last", 25, 1, "end", 25, "end", 1},
                      Clip{"row 26 writes nothing", 26, 1, "lost", 25, "    ", 1},
                      Clip{"row 0 writes nothing", 0, 1, "lost", 1, "    ", 1}),
    [](const auto& info) { return "case_" + std::to_string(info.index); });

TEST(HeadlessConsole, BorderIsAColour) {
    console_set_border(0x1C);  // only the colour nibble counts
    EXPECT_EQ(console_border(), 0x0C);
    console_set_border(0);
    EXPECT_EQ(console_border(), 0);
}

struct Colour {
    uint8_t attr;
    const char* sequence;
};
void PrintTo(const Colour& c, std::ostream* os) { *os << "attribute " << int(c.attr); }

class TerminalColours : public ::testing::TestWithParam<Colour> {};

// The low four bits of the attribute are the foreground and the high four the background. 0x1E is
// 14 on 1: bright yellow 93 on blue 44. In 0x86 the top bit makes the background bright, 100, and
// does not ask for blinking.
TEST_P(TerminalColours, SixteenOnSixteen) {
    EXPECT_EQ(terminal_attribute_sequence(GetParam().attr), GetParam().sequence);
}

// PC colours 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey, +8
// bright; ANSI 30 + 1 red, 2 green, 3 yellow, 4 blue; bright 90 and 100.
INSTANTIATE_TEST_SUITE_P(Attributes, TerminalColours,
                         ::testing::Values(Colour{0x07, "\x1b[0;37;40m"}, Colour{0x1E, "\x1b[0;93;44m"},
                                           Colour{0x4F, "\x1b[0;97;41m"}, Colour{0x0C, "\x1b[0;91;40m"},
                                           Colour{0x70, "\x1b[0;30;47m"}, Colour{0xF0, "\x1b[0;30;107m"},
                                           Colour{0x23, "\x1b[0;36;42m"}, Colour{0x86, "\x1b[0;33;100m"},
                                           Colour{0x5D, "\x1b[0;95;45m"}, Colour{0x09, "\x1b[0;94;40m"}),
                         [](const auto& info) { return "attr_" + std::to_string(info.param.attr); });

size_t count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// A null previous grid asks for a full draw. The other arguments are border colour 1, blue, and a
// window of 30 rows by 100 columns, which leaves 20 columns on the right and 5 rows below to be
// painted.
TEST(TerminalRender, AFullDrawSendsEveryCellAndPaintsTheWindowAround) {
    CellGrid cells{};
    cells[4][9] = Cell{0xC9, 0x1F};
    const std::string full = terminal_render(cells, nullptr, 1, 30, 100);
    EXPECT_EQ(count(full, "\x1b[K"), 25u);  // right of column 80 on each row
    EXPECT_EQ(count(full, "\x1b[26;1H"), 1u);
    EXPECT_EQ(count(full, "\x1b[J"), 1u);   // below row 25
    EXPECT_NE(full.find("\x1b[0;44m"), std::string::npos);  // the blue border
    EXPECT_NE(full.find("\x1b[0;97;44m╔"), std::string::npos);
    EXPECT_EQ(full.find("\x1b[2J"), std::string::npos);  // never a clear
    EXPECT_EQ(full.find("\x1b[?1049"), std::string::npos);  // never the alternate screen
    // an exact 80 x 25 window: nothing outside
    const std::string exact = terminal_render(cells, nullptr, 1, 25, 80);
    EXPECT_EQ(count(exact, "\x1b[K"), 0u);
    EXPECT_EQ(count(exact, "\x1b[J"), 0u);
}

// The expected text follows the screen from top to bottom, not the order of the assignments: row 1
// comes before row 23. O and K are neighbours of one colour, so they share one cursor move and one
// colour sequence, and a reset closes the update.
TEST(TerminalRender, AnUpdateSendsOnlyTheChangedCells) {
    CellGrid before{};
    EXPECT_EQ(terminal_render(before, &before, 0, 25, 80), "");
    CellGrid after = before;
    after[22][0] = Cell{'O', 0x07};
    after[22][1] = Cell{'K', 0x07};
    after[0][79] = Cell{0x10, 0x0E};
    const std::string update = terminal_render(after, &before, 0, 25, 80);
    EXPECT_EQ(update, "\x1b[1;80H\x1b[0;93;40m►\x1b[23;1H\x1b[0;37;40mOK\x1b[0m");
}

}  // namespace
}  // namespace vx
