// List files: the writer's lines and the reader's items.
#include <gtest/gtest.h>

#include <ostream>
#include <stdlib.h>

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

TEST_F(ListFiles, AppendedRecordsFollowTheEarlierOnes) {
    vx::test::write_file(dir / "VX.DTA", "1,2\r\n\x1A\r\n");
    vx::ListWriter w;
    w.append("C:\\VX.DTA");
    w.write_record({3, 4});
    w.close();
    EXPECT_EQ(vx::test::read_file(dir / "VX.DTA"), "1,2\r\n\x1A\r\n3,4\r\n");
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

TEST(ListReader, ASingleIsRoundedTo24Bits) {
    vx::ListReader r;
    r.open_text("0.1,16777217\r\n");
    EXPECT_EQ(r.read_single(), 0.1f);
    EXPECT_EQ(r.read_single(), 16777216.0f);
}

}  // namespace
