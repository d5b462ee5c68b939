// List files: the writer's lines and the reader's items.
#include <gtest/gtest.h>

#include <ostream>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "common/listfile.h"
#include "platform/errors.h"
#include "tests/support/errors.h"
#include "tests/support/files.h"

namespace {

// Parameters show by their name in the test output.
template <class T>
    requires requires(const T& t) { t.name; }
void PrintTo(const T& t, std::ostream* os) {
    *os << t.name;
}

using vx::test::error_number_of;

TEST(ListRecordLine, NumbersWithoutSignPositionTextsInQuotesNoBlanks) {
    EXPECT_EQ(vx::list_record_line({7, 1, "P0007.DBS"}), "7,1,\"P0007.DBS\"");
    EXPECT_EQ(vx::list_record_line({0}), "0");
    EXPECT_EQ(vx::list_record_line({-15, 0.5f, 1E+38f, -1E+38f}), "-15,.5,1E+38,-1E+38");
    EXPECT_EQ(vx::list_record_line({1.192092895507812E-07, "", 32767}), "1.192092895507812D-07,\"\",32767");
    EXPECT_EQ(vx::list_record_line({"A B", "C,D"}), "\"A B\",\"C,D\"");
}

// A drive C: in a fresh directory.
struct ListFiles : ::testing::Test {
    vx::test::TempDir dir;
    void SetUp() override { ::setenv("VX_DRIVE_C", dir.path().c_str(), 1); }
};

TEST_F(ListFiles, WriterEndsEveryLineWithCrLfAndACompleteFileWithThe1AhLine) {
    vx::ListWriter w;
    w.create("C:\\VX.LST");
    w.write_record({7, 1, "P0007.DBS"});
    w.write_record({2.5f});
    w.close_complete();
    EXPECT_EQ(vx::test::read_file(dir / "VX.LST"), "7,1,\"P0007.DBS\"\r\n2.5\r\n\x1A\r\n");
}

// Records appended to a list file (the optimizer's solution records behind
// the generator's) take the place of its old end line, so a reader reaches them.
TEST_F(ListFiles, AppendedRecordsAreReadAfterTheEarlierOnes) {
    const struct {
        const char* meaning;
        std::string before;  // the file as it was, written out by hand; "-" = no file
        std::string after;   // the file after appending 3,4 and closing it
    } cases[] = {
        {"after_the_end_line", "1,2\r\n\x1A\r\n", "1,2\r\n3,4\r\n"},
        {"after_an_end_byte_without_line_end", "1,2\r\n\x1A", "1,2\r\n3,4\r\n"},
        {"after_an_end_byte_inside_a_line", "1,2\x1A\r\n", "1,2\r\n3,4\r\n"},
        {"after_a_file_without_end_line", "1,2\r\n", "1,2\r\n3,4\r\n"},
        {"into_a_missing_file", "-", "3,4\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meaning);
        std::filesystem::remove(dir / "VX.DTA");
        if (c.before != "-") vx::test::write_file(dir / "VX.DTA", c.before);
        vx::ListWriter w;
        w.append("C:\\VX.DTA");
        w.write_record({3, 4});
        w.close();
        EXPECT_EQ(vx::test::read_file(dir / "VX.DTA"), c.after);
        vx::ListReader r;
        r.open("C:\\VX.DTA");
        if (c.before != "-") {
            EXPECT_EQ(r.read_integer(), 1);
            EXPECT_EQ(r.read_integer(), 2);
        }
        EXPECT_EQ(r.read_integer(), 3);
        EXPECT_EQ(r.read_integer(), 4);
        EXPECT_TRUE(r.at_end());
    }
    // Appended and closed as complete: one end line, after the new records.
    vx::test::write_file(dir / "VX.DTA", "1\r\n\x1A\r\n");
    vx::ListWriter w;
    w.append("C:\\VX.DTA");
    w.write_record({"X"});
    w.close_complete();
    EXPECT_EQ(vx::test::read_file(dir / "VX.DTA"), "1\r\n\"X\"\r\n\x1A\r\n");
}

// The list form has no way to carry a double quote inside a text: such a
// record is refused (run-time error 5) and nothing of it is written.
TEST_F(ListFiles, ATextHoldingADoubleQuoteIsRefusedAndNotWritten) {
    EXPECT_EQ(error_number_of([] { vx::list_record_line({"A\"B,C", 5}); }), 5);
    vx::ListWriter w;
    w.create("C:\\VX.LST");
    w.write_record({1});
    EXPECT_EQ(error_number_of([&] { w.write_record({"A\"B,C", 5}); }), 5);
    w.close();
    EXPECT_EQ(vx::test::read_file(dir / "VX.LST"), "1\r\n");
}

TEST_F(ListFiles, ReaderReadsWhatTheWriterWrote) {
    vx::ListWriter w;
    w.create("C:\\VX.LST");
    w.write_record({-32768, 1E-08f, "NAME-1", 0.1});
    w.close_complete();
    vx::ListReader r;
    r.open("C:\\VX.LST");
    EXPECT_EQ(r.read_integer(), -32768);
    EXPECT_EQ(r.read_single(), 1E-08f);
    EXPECT_EQ(r.read_text(), "NAME-1");
    EXPECT_EQ(r.read_double(), 0.1);
    EXPECT_TRUE(r.at_end());
}

TEST_F(ListFiles, AMissingFileIsRunTimeError53) {
    vx::ListReader r;
    EXPECT_EQ(error_number_of([&] { r.open("C:\\NOSUCH.LST"); }), 53);
}

// Reading: items across lines, quotes, blanks, the end.
TEST(ListReader, ItemsAreTakenRegardlessOfLines) {
    vx::ListReader r;
    r.open_text("1,2\r\n3\r\n");
    EXPECT_EQ(r.read_integer(), 1);
    EXPECT_EQ(r.read_integer(), 2);
    EXPECT_EQ(r.read_integer(), 3);
    EXPECT_TRUE(r.at_end());
}

TEST(ListReader, ALineHoldingOnly1AhEndsTheFile) {
    vx::ListReader r;
    r.open_text("5\r\n\x1A\r\n6\r\n");
    EXPECT_EQ(r.read_integer(), 5);
    EXPECT_TRUE(r.at_end());
    EXPECT_EQ(error_number_of([&] { r.read_integer(); }), 62);
}

TEST(ListReader, ReadingPastThePhysicalEndIsRunTimeError62) {
    vx::ListReader r;
    r.open_text("5");
    EXPECT_EQ(r.read_integer(), 5);
    EXPECT_TRUE(r.at_end());
    EXPECT_EQ(error_number_of([&] { r.read_text(); }), 62);
    vx::ListReader empty;
    empty.open_text("");
    EXPECT_TRUE(empty.at_end());
    EXPECT_EQ(error_number_of([&] { empty.read_double(); }), 62);
}

TEST(ListReader, BlankLinesAndBlanksBeforeTheEndHoldNoItem) {
    vx::ListReader r;
    r.open_text("5\r\n  \r\n\r\n");
    EXPECT_EQ(r.read_integer(), 5);
    EXPECT_TRUE(r.at_end());
}

TEST(ListReader, A1AhByteInsideALineEndsTheFileThere) {
    vx::ListReader r;
    r.open_text("\"AB\x1A" "CD\",7\r\n");
    EXPECT_EQ(r.read_text(), "AB");
    EXPECT_TRUE(r.at_end());
}

struct ItemCase {
    const char* name;
    const char* text;
    const char* first_text;  // the first item read as a text
    double second;           // the second item read as a double
};

const ItemCase item_cases[] = {
    {"blanks_before_items_are_skipped", "   \"A\",   42\r\n", "A", 42},
    {"quoted_text_keeps_commas_and_blanks", "\" X, Y \",1\r\n", " X, Y ", 1},
    {"quoted_text_runs_to_the_closing_quote", "\"P0007.DBS\"junk,2\r\n", "P0007.DBS", 2},
    {"unquoted_text_to_the_comma", "ABC DEF,3\r\n", "ABC DEF", 3},
    {"unquoted_text_to_the_line_end", "ABC\r\n4\r\n", "ABC", 4},
    {"empty_item_between_commas", ",5\r\n", "", 5},
    {"lf_alone_ends_a_line", "X\n6\n", "X", 6},
    {"exponent_form_single", "X,1.192093E-07\r\n", "X", 1.192093E-07},
    {"exponent_form_double", "X,1.192092895507812D-07\r\n", "X", 1.192092895507812E-07},
    {"fixed_form_fraction", "X,.0000001\r\n", "X", 1E-07},
    {"negative_number", "X,-2.5\r\n", "X", -2.5},
    {"non_numeric_reads_as_zero", "X,ABC\r\n", "X", 0},
    {"hexadecimal_is_no_number", "X,0x10\r\n", "X", 0},
    {"infinity_is_no_number", "X,inf\r\n", "X", 0},
    {"text_after_the_number_is_ignored", "X,12AB\r\n", "X", 12},
    {"blank_before_the_number", "X, 7\r\n", "X", 7},
    {"plus_sign", "X,+7.5\r\n", "X", 7.5},
    {"too_small_for_a_double_reads_as_zero", "X,1E-400\r\n", "X", 0},
    {"exponent_without_digits_is_ignored", "X,3E\r\n", "X", 3},
};

class ListItems : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ListItems, AreReadOneAtATime) {
    vx::ListReader r;
    r.open_text(GetParam().text);
    EXPECT_EQ(r.read_text(), GetParam().first_text);
    EXPECT_EQ(r.read_double(), GetParam().second);
    EXPECT_TRUE(r.at_end());
}

INSTANTIATE_TEST_SUITE_P(Items, ListItems, ::testing::ValuesIn(item_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ListReader, ValuesBeyondTheirFormAreRunTimeError6) {
    vx::ListReader r;
    r.open_text("32768,-32769,1E+39,1E+400,32767,-32768\r\n");
    EXPECT_EQ(error_number_of([&] { r.read_integer(); }), 6);
    EXPECT_EQ(error_number_of([&] { r.read_integer(); }), 6);
    EXPECT_EQ(error_number_of([&] { r.read_single(); }), 6);
    EXPECT_EQ(error_number_of([&] { r.read_double(); }), 6);
    EXPECT_EQ(r.read_integer(), 32767);
    EXPECT_EQ(r.read_integer(), -32768);
}

// A single's text is rounded once, to 24 bits; every text the writer makes
// of a single reads back as that single.
TEST(ListReader, ASingleIsRoundedOnceTo24Bits) {
    const struct {
        const char* meaning;
        const char* text;
        float expected;
    } cases[] = {
        {"one tenth", "0.1", 0.1f},
        {"an integer beyond 24 bits", "16777217", 16777216.0f},
        // 1 + 2^-24 + 2^-54: through a double it becomes the tie 1 + 2^-24
        // and goes to 1; straight to a single it lies above the tie.
        {"just above a tie", "1.0000000596046448", 1.0f + 0x1p-23f},
        {"just below a tie", "1.0000000596046446", 1.0f},
        {"the writer's text of the largest single", "1.701412E+38", 0x1.fffffep126f},
        {"the largest single negative", "-1.701412E+38", -0x1.fffffep126f},
        {"the largest single in more digits", "1.7014117E+38", 0x1.fffffep126f},
        {"plus infinity of the model", "1E+38", 1E+38f},
        {"the smallest single", "2.938736E-39", 0x1p-128f},
        {"below the smallest single", "1E-40", 0.0f},
        {"the double form", "1.192092895507812D-07", 0x1p-23f},
    };
    for (const auto& c : cases) {
        vx::ListReader r;
        r.open_text(c.text);
        EXPECT_EQ(r.read_single(), c.expected) << c.meaning << ": " << c.text;
    }
    // Every single the writer writes comes back as itself.
    for (float f : {0x1.fffffep126f, -0x1.fffffep126f, 0x1p-128f, 1.192093E-07f, 1E+38f, 0.1f, 3.4028e38f / 2,
                    123456.7f}) {
        vx::ListReader r;
        r.open_text(vx::list_record_line({f}));
        EXPECT_EQ(r.read_single(), f) << vx::list_record_line({f});
    }
    // Beyond the writer's text of the largest is an overflow.
    vx::ListReader r;
    r.open_text("1.701413E+38,-1.8E+38\r\n");
    EXPECT_EQ(error_number_of([&] { r.read_single(); }), 6);
    EXPECT_EQ(error_number_of([&] { r.read_single(); }), 6);
}

}  // namespace
