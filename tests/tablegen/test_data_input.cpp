// The records of VX.DTA as the generator reads them: the normalisation of
// every data kind in single precision, the keys and the names built from
// them, the three record kinds and the ones that are a header alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/listfile.h"
#include "common/start_constants.h"
#include "tablegen/generator.h"
#include "tests/support/errors.h"

namespace vx {
namespace {

// Feeds record text to read_data_record and compares every field of the result that matters, and
// calls split_key and the name builders directly for the cases that need no record. Text goes
// through read_all, which opens it as a list and collects records until the reader reports the
// end. The reset before and after each test keeps one test's reader state, such as an inherited
// key name, out of the next.
class DataInput : public ::testing::Test {
protected:
    void SetUp() override { reset_generator_run(); }
    void TearDown() override { reset_generator_run(); }

    // Every record of the text, read in turn.
    static std::vector<DataRecord> read_all(const std::string& text) {
        ListReader in;
        in.open_text(text);
        std::vector<DataRecord> out;
        // One object serves all the reads and only copies are kept, so a field that a read leaves
        // alone still holds the value of the record before it.
        DataRecord r;
        while (read_data_record(in, r)) out.push_back(r);
        return out;
    }
};

// Each row gives A and B as they must stand after reading, not as they are written. Kind 5, for
// example, ignores the written A: "9,3" becomes 3 and 3, because B alone sets both limits.
TEST_F(DataInput, ColumnDataIsNormalisedByItsKind) {
    const struct {
        const char* meaning;
        // The fields are a flag (0 removes the entry), record kind 4, the key, the data kind, A
        // and B.
        const char* record;
        float a, b;
        bool skipped;
    } cases[] = {
        {"a price is the coefficient as it stands", "1,4,1,1,7,3.5", 7, 3.5f, false},
        {"a cost of 5 becomes -5", "1,4,1,2,0,5", 0, -5, false},
        {"a price removed: A 0, B 1E+38 (the coefficient is stored as 0)", "0,4,1,1,3,4", 0, PLUS_INFINITY, false},
        {"a cost removed: B 1E+38 negated", "0,4,1,2,3,4", 0, -PLUS_INFINITY, false},
        {"a low limit of 5", "1,4,1,3,0,5", 0, 5, false},
        {"a negative low limit becomes 0", "1,4,1,3,0,-2", 0, 0, false},
        {"a low limit of 5E-09 becomes 0", "1,4,1,3,0,5E-09", 0, 0, false},
        {"a low limit of exactly 1E-08 becomes 0", "1,4,1,3,0,1E-08", 0, 0, false},
        {"a high limit above 1E+38 is lowered", "1,4,1,4,0,1.5E+38", 0, PLUS_INFINITY, false},
        {"a high limit removed is 1E+38", "0,4,1,4,0,7", 0, PLUS_INFINITY, false},
        {"a fix limit of 3 gives 3 and 3", "1,4,1,5,9,3", 3, 3, false},
        {"a fix limit of -3 gives 0 and 0", "1,4,1,5,9,-3", 0, 0, false},
        {"a range of -1 and 5 gives 0 and 5", "1,4,1,6,-1,5", 0, 5, false},
        {"a range of 2 and 8", "1,4,1,6,2,8", 2, 8, false},
        {"a binary variable is 0 and 1 whatever its values", "1,4,1,7,4,9", 0, 1, false},
        {"an integer variable of 2.7 and -1.5 gives 2 and -1", "1,4,1,8,2.7,-1.5", 2, -1, false},
        {"an integer variable is truncated toward zero", "1,4,1,8,-2.7,9.99", -2, 9, false},
        {"a semi-continuous variable keeps B, A becomes 0", "1,4,1,9,4,12", 0, 12, false},
        {"a data kind of 0 is skipped", "1,4,1,0,4,12", 4, 12, true},
        {"a data kind of 10 is skipped", "1,4,1,10,4,12", 4, 12, true},
    };
    for (const auto& c : cases) {
        const std::vector<DataRecord> r = read_all(c.record);
        // Stops the test before r[0] is used on an empty vector. It also shows that a skipped
        // record is still returned, not dropped by the reader.
        ASSERT_EQ(r.size(), 1u) << c.meaning;
        // The comparison is exact. Expected values are held as float too, so both sides carry the
        // same single-precision rounding.
        EXPECT_EQ(r[0].a, c.a) << c.meaning;
        EXPECT_EQ(r[0].b, c.b) << c.meaning;
        // With a data kind outside 1 to 9, A and B keep their written values 4 and 12, and only
        // this flag tells a caller to ignore them.
        EXPECT_EQ(r[0].skipped, c.skipped) << c.meaning;
    }
}

// The group is the key divided by 10000 without its fraction, and the item is what remains: 45678
// gives 4 and 45678 - 40000 = 5678. Group 0 leaves the "@" part out of the name, and a fraction
// stays with the item, as in 2.5.
TEST_F(DataInput, KeysSplitIntoGroupAndItemInDoublePrecision) {
    const struct {
        double key;
        int16_t group;
        double item;
        const char* name;
    } cases[] = {
        {5, 0, 5, "#5"},
        {0, 0, 0, "#0"},
        {12, 0, 12, "#12"},
        {20005, 2, 5, "@2 #5"},
        {10000, 1, 0, "@1 #0"},
        {30000, 3, 0, "@3 #0"},
        // g x 10000 in 16 bits would overflow from key 40000 on.
        {40000, 4, 0, "@4 #0"},
        {45678, 4, 5678, "@4 #5678"},
        {327679999, 32767, 9999, "@32767 #9999"},
        {2.5, 0, 2.5, "#2.5"},
    };
    for (const auto& c : cases) {
        const KeySplit s = split_key(c.key);
        EXPECT_EQ(s.group, c.group) << c.key;
        EXPECT_EQ(s.item, c.item) << c.key;
        EXPECT_EQ(key_name_of(s.group, s.item), c.name) << c.key;
    }
}

// The group must fit 16 signed bits. 327680000 / 10000 is 32768, one too many, while -327680000
// gives -32768, the lowest value that fits, so no error is raised and the number is 0.
TEST_F(DataInput, AGroupBeyondSixteenBitsIsTheOverflowError) {
    EXPECT_EQ(test::error_number_of([] { split_key(327680000); }), 6);
    EXPECT_EQ(test::error_number_of([] { split_key(-327690000); }), 6);
    EXPECT_EQ(test::error_number_of([] { split_key(-327680000); }), 0);
    // The same error has to come out of the record reader, not only out of a direct call.
    EXPECT_EQ(test::error_number_of([] { read_all("1,4,327680000,1,0,5"); }), 6);
}

TEST_F(DataInput, RowNamesAreBuiltFromTheKeys) {
    EXPECT_EQ(demand_row_name(3), "demand#3");
    EXPECT_EQ(supply_row_name(9), "supply#9");
    // The resource row takes the "@" form even for group 0.
    EXPECT_EQ(resource_row_name(0, 5), "r@0 #5");
    EXPECT_EQ(resource_row_name(2, 17), "r@2 #17");
}

TEST_F(DataInput, TheThreeRecordKindsAndTheHeaderAlone) {
    // Items are taken regardless of line breaks; a kind-7 record is its
    // header alone; the file ends at the 1Ah byte.
    const std::vector<DataRecord> r = read_all(
        "1,4,20005,3,0,\r\n5\r\n"
        "1,7,12\r\n"
        "1,5,3,2,5,2,4.5\r\n"
        "1,6,30000,3,\"cap\",2,0,10\r\n"
        "1,6,7,5,\"cap\",1,0,2\r\n"
        "\x1A\r\n1,4,1,1,0,99\r\n");
    // The record after the 1Ah byte would make a sixth.
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].kind, 4);
    EXPECT_EQ(r[0].key_name, "@2 #5");
    // The 5 stands on the line after the trailing comma, so B is found only if the line break is
    // passed over.
    EXPECT_EQ(r[0].b, 5);
    EXPECT_EQ(r[1].kind, 7);
    EXPECT_EQ(r[1].key_name, "#12");
    EXPECT_EQ(r[2].kind, 5);
    // After key 3 come the transfer kind 2, the other key 5, the direction 2 and the quantity 4.5.
    EXPECT_EQ(r[2].transfer_kind, 2);
    EXPECT_EQ(r[2].transfer_split.group, 0);
    EXPECT_EQ(r[2].transfer_split.item, 5);
    EXPECT_EQ(r[2].sign, -1.0f);  // direction 2
    EXPECT_EQ(r[2].quantity, 4.5f);
    EXPECT_EQ(r[3].kind, 6);
    EXPECT_EQ(r[3].row_name, "cap");
    EXPECT_EQ(r[3].column, "*RHS*");  // item 0 of group 3
    EXPECT_EQ(r[3].sign, -1.0f);      // sign flag 2
    EXPECT_EQ(r[4].column, "#7");
    EXPECT_EQ(r[4].sign, 1.0f);
    EXPECT_EQ(r[4].row_sense, 5);
}

// The group plays no part here: 0, 10000 and 30000 split into groups 0, 1 and 3, each with item 0.
TEST_F(DataInput, ARowEntryWithItemZeroIsTheRightHandSide) {
    for (const char* key : {"0", "10000", "30000"}) {
        const std::vector<DataRecord> r = read_all(std::string("1,6,") + key + ",4,\"x\",1,0,1");
        EXPECT_EQ(r[0].column, "*RHS*") << key;
    }
}

// The order of the records matters. -20003 comes first and has no name to take over, 20003 then
// sets "@2 #3", and -10000 keeps that name instead of building one from its own key.
TEST_F(DataInput, ANegativeGroupInheritsTheKeyName) {
    const std::vector<DataRecord> r = read_all("1,4,-20003,1,0,1\r\n1,4,20003,1,0,1\r\n1,4,-10000,1,0,1\r\n");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].key_name, "");  // no earlier record had one
    EXPECT_EQ(r[1].key_name, "@2 #3");
    EXPECT_EQ(r[2].key_name, "@2 #3");
}

// Only direction 2 negates. The values 0 and 3 are accepted without an error and count as
// positive.
TEST_F(DataInput, DirectionsGiveTheSign) {
    const struct {
        const char* direction;
        float sign;
    } cases[] = {{"1", 1}, {"2", -1}, {"3", 1}, {"0", 1}};
    for (const auto& c : cases) {
        const std::vector<DataRecord> r = read_all(std::string("1,5,1,2,5,") + c.direction + ",1");
        EXPECT_EQ(r[0].sign, c.sign) << c.direction;
    }
}

// The end of the text is an error only inside a record. The first case lacks B; in the second the
// 1Ah byte cuts the record after its sign flag, so the "0,9" behind it is not used. Before a
// record's first field, the end just stops the loop.
TEST_F(DataInput, ARecordCutShortIsReadingPastTheEnd) {
    EXPECT_EQ(test::error_number_of([] { read_all("1,4,5,3,0"); }), 62);
    EXPECT_EQ(test::error_number_of([] { read_all("1,6,5,3,\"x\",1\x1A,0,9"); }), 62);
    EXPECT_TRUE(read_all("").empty());
    EXPECT_TRUE(read_all("\r\n\x1A").empty());
}

}  // namespace
}  // namespace vx
