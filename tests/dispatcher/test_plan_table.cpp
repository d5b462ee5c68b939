// The plan table's item rules and the plan file names.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "platform/errors.h"

namespace {

using vx::PlanItems;

// One row of the item rules. `taken` counts the slots used up, including those that end up 0, so
// it can't be worked out from the non-zero values. `slots` may be given short: the elements left
// out are zero, so {4, 0, 5} also demands that slots 4 to 10 are empty.
struct ItemCase {
    const char* meaning;
    const char* first_line;
    int taken;
    std::array<int16_t, 10> slots;  // slots 1 to 10
};

// In the first row the items are 12, a blank, 7, an empty one, 0 and 30. The blank and the empty
// one are dropped, so 7 is the third item but lands in slot 2, and four slots are taken. A blank
// is dropped only before the last item: "6/ " takes two slots. 99999 as eleventh item would
// overflow if it were read.
const ItemCase ITEM_CASES[] = {
    {"blank and empty items take no slot, zero keeps its slot empty", "plans=12/ /7//0/30", 4,
     {12, 7, 0, 30, 0, 0, 0, 0, 0, 0}},
    {"the keyword alone takes no slot", "plans=", 0, {}},
    {"a non-numeric item takes its slot as 0", "plans=4/abc/5", 3, {4, 0, 5}},
    {"an item counts by the number it starts with", "plans= 8x/9 ", 2, {8, 9}},
    {"halves round away from zero, negatives count as 0", "plans=2.5/-3/3.49", 3, {3, 0, 3}},
    {"an empty last item takes no slot", "plans=6/", 1, {6}},
    {"a blank last item keeps its blanks and its slot", "plans=6/ ", 2, {6, 0}},
    {"items beyond the tenth slot are ignored", "plans=1/2/3/4/5/6/7/8/9/10/11", 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {"the eleventh item is not even read", "plans=1/2/3/4/5/6/7/8/9/10/99999", 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {"an exponent form is a number", "PLANS=1E2/Plans", 2, {100, 0}},
};

TEST(PlanTableItems, FillTheSlotsByTheItemRules) {
    for (const ItemCase& c : ITEM_CASES) {
        SCOPED_TRACE(c.meaning);
        const std::string line = c.first_line;
        ASSERT_TRUE(vx::plan_table_keyword(line));
        // The six characters of the keyword and its "=" are cut off, which is right only after the
        // keyword check above. For "plans=" alone this leaves an empty view, not an error. The
        // view points into `line`, which must outlive the call.
        const PlanItems items = vx::parse_plan_items(std::string_view(line).substr(6));
        EXPECT_EQ(items.taken, c.taken);
        // `items.slot` is indexed from 1, the expected array from 0.
        for (int k = 1; k <= 10; ++k) EXPECT_EQ(items.slot[k], c.slots[k - 1]) << "slot " << k;
    }
}

// The match is on three whole spellings, not on letters regardless of case: "pLaNs=" is refused.
// The keyword must start the line and include its "=".
TEST(PlanTableItems, OnlyTheThreeKeywordsOpenATable) {
    EXPECT_TRUE(vx::plan_table_keyword("plans=1"));
    EXPECT_TRUE(vx::plan_table_keyword("PLANS=1"));
    EXPECT_TRUE(vx::plan_table_keyword("Plans=1"));
    EXPECT_FALSE(vx::plan_table_keyword("pLaNs=1"));
    EXPECT_FALSE(vx::plan_table_keyword(" plans=1"));
    EXPECT_FALSE(vx::plan_table_keyword("plans"));
    EXPECT_FALSE(vx::plan_table_keyword(""));
}

TEST(PlanTableItems, APlanNumberBeyondSixteenBitsIsARunTimeError) {
    // Each item follows a valid 1, so the error has to come from the second item. -40000 shows
    // that the range is checked before negatives are turned into 0; -3 in the table above simply
    // counts as 0.
    for (const char* item : {"32768", "-40000", "1E9"}) {
        SCOPED_TRACE(item);
        try {
            vx::parse_plan_items(std::string("1/") + item);
            ADD_FAILURE() << "no run-time error";
        } catch (const vx::RuntimeError& e) {
            EXPECT_EQ(e.number, vx::ERR_OVERFLOW);
        }
    }
    EXPECT_EQ(vx::plan_item_value("32767"), 32767);
    // 32767.4 is above the largest 16-bit value but rounds down to it, so the limit applies to the
    // rounded number.
    EXPECT_EQ(vx::plan_item_value("32767.4"), 32767);
}

struct NameCase {
    int16_t plan, scenario;
    const char* db;
    const char* master;
    const char* scenario_name;
};

TEST(PlanNames, AreFormedFromTheLastDigitsOfPlanAndScenario) {
    // Only the last four digits of the plan and the last two of the scenario survive: 12345 gives
    // P2345 and 123 gives -23. Plans 2345 and 12345 therefore share their names. The master name
    // ends in -01 whatever the scenario is.
    const NameCase cases[] = {
        {7, 1, "P0007.DBS", "P0007-01", "P0007-01"},
        {7, 3, "P0007.DBS", "P0007-01", "P0007-03"},
        {12345, 1, "P2345.DBS", "P2345-01", "P2345-01"},
        {1, 123, "P0001.DBS", "P0001-01", "P0001-23"},
        {30, 10, "P0030.DBS", "P0030-01", "P0030-10"},
        {0, 0, "P0000.DBS", "P0000-01", "P0000-00"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.db);
        // make_plan_names takes no arguments: it reads both numbers from the shared run state and
        // leaves the names there, so the numbers must be set first.
        vx::run.plan_number = c.plan;
        vx::run.scenario_number = c.scenario;
        vx::make_plan_names();
        EXPECT_EQ(vx::run.plan_db_file, c.db);
        EXPECT_EQ(vx::run.master_plan_name, c.master);
        EXPECT_EQ(vx::run.scenario_name, c.scenario_name);
    }
}

TEST(SessionLine, HoldsTheFiveItemsInListForm) {
    vx::run.plan_number = 7;
    vx::run.scenario_number = 1;
    vx::make_plan_names();
    // Numbers stand bare and names in quotes, and the line carries its own CR LF.
    EXPECT_EQ(vx::session_line(), "7,1,\"P0007.DBS\",\"P0007-01\",\"P0007-01\"\r\n");
    // The path brings its own trailing backslash; the file takes the database's name with SSS in
    // place of DBS.
    vx::run.data_path = "C:\\VXDATA\\";
    EXPECT_EQ(vx::session_file_name(), "C:\\VXDATA\\P0007.SSS");
}

TEST(ClosingLine, IsCentredWithTenBlanksInEightyColumns) {
    // The text is 60 characters long, so (80 - 60) / 2 leaves ten blanks on either side.
    const std::string line = vx::centred_closing_line();
    EXPECT_EQ(line.size(), 80u);
    EXPECT_EQ(line, std::string(10, ' ') + "DONE WITH  (V O R T A L I N E)   OPTIMIZED PLANNING ANALYSIS" +
                        std::string(10, ' '));
}

// Drives count from 0 for A, so 2 is C. Number 6 gives an empty path, not "G:\".
TEST(MenuHomePath, IsTheRootOfTheHomeDrive) {
    EXPECT_EQ(vx::home_path_for_drive(2), "C:\\");
    EXPECT_EQ(vx::home_path_for_drive(3), "D:\\");
    EXPECT_EQ(vx::home_path_for_drive(4), "E:\\");
    EXPECT_EQ(vx::home_path_for_drive(0), "A:\\");
    EXPECT_EQ(vx::home_path_for_drive(6), "");
}

// The division drops the remainder: 21 / 22 + 1 is 1, 22 / 22 + 1 is 2, and 32767 / 22 + 1 is
// 1490. The sign is dropped first, so -23 counts as 23 and gives page 2, where a signed division
// would give 0.
TEST(MenuPageNumber, IsTheLineOver22PlusOneInFourDigits) {
    EXPECT_EQ(vx::page_number_text(1), "0001");
    EXPECT_EQ(vx::page_number_text(21), "0001");
    EXPECT_EQ(vx::page_number_text(22), "0002");
    EXPECT_EQ(vx::page_number_text(-23), "0002");
    EXPECT_EQ(vx::page_number_text(32767), "1490");
}

}  // namespace
