// Plans in the system's own terms: the names formed from keys, the names
// section, the data records and the lines they give in VX.DTA.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/native_plan.h"
#include "tests/support/files.h"

namespace {

using vx::PlanRecord;
using vx::NativePlan;

// One row of the key-name table. The name is already computed when the table is built, so the loop
// only compares strings, and `meaning` tells in a failure which row it was.
struct KeyNameCase {
    const char* meaning;
    std::string name;
    std::string expected;
};

// A key is group x 10000 + item, so 20005 splits into group 2 and item 5 and gives "@2 #5". Column
// names drop the group when it is 0 (5 gives "#5"), while resource rows keep it (5 gives "r@0
// #5"). The two forms must stay apart, because records are matched to rows and columns by these
// strings.
TEST(PlanNames, AreFormedFromKeysAsTheGeneratorFormsThem) {
    const KeyNameCase cases[] = {
        {"a key of group 0 is the item", vx::key_column_name(5), "#5"},
        {"a key of group 2 carries the group", vx::key_column_name(20005), "@2 #5"},
        {"item 0 of group 1", vx::key_column_name(10000), "@1 #0"},
        {"demand row of an item", vx::demand_row_name(3), "demand#3"},
        {"supply row of an item", vx::supply_row_name(12), "supply#12"},
        {"resource row of group 0 keeps the @ form", vx::key_resource_row(5), "r@0 #5"},
        {"resource row of group 1", vx::key_resource_row(10009), "r@1 #9"},
    };
    for (const KeyNameCase& c : cases) EXPECT_EQ(c.name, c.expected) << c.meaning;
}

const char* SMALL_PLAN =
    "; a remark before the plan\r\n"
    "VORTALINE PLAN\r\n"
    "NAME   SMALL\r\n"
    "TEXT   one product, one row\r\n"
    "COLUMN 1     widgets   made\r\n"
    "ROW    HOURS the hours\r\n"
    "OBJECTIVE PROFIT max\r\n"
    "DEMAND 5\r\n"
    "COLUMN 20005 parts\r\n"
    "RESOURCE 20009 the store\r\n"
    "DATA\r\n"
    "1,4,1,1,0,2.5   ; price\r\n"
    "1,6,1,3,\"HOURS\",1,0,\r\n"       // a record may go on on the next line
    "  4\r\n"
    "0,6,0,3,\"PROFIT\",2,0,1E+38\r\n"
    "1,5,20005,2,20009,1,1.5\r\n";

TEST(NativePlan, ReadsItsNamesAndRecords) {
    NativePlan plan;
    std::string error;
    ASSERT_TRUE(vx::is_native_plan(SMALL_PLAN));
    ASSERT_TRUE(vx::read_native_plan(SMALL_PLAN, plan, error)) << error;
    EXPECT_EQ(plan.name, "SMALL");
    // Sizes are asserted rather than expected wherever an index follows, so a short result ends
    // the test instead of reading past the end of the vector.
    ASSERT_EQ(plan.text.size(), 1u);
    EXPECT_EQ(plan.text[0], "one product, one row");
    EXPECT_EQ(plan.objective, "PROFIT");
    EXPECT_TRUE(plan.maximize);
    std::vector<std::string> rows, columns;
    for (const auto& r : plan.rows) rows.push_back(r.name);
    for (const auto& c : plan.columns) columns.push_back(c.name);
    // The objective comes first although the plan names it after HOURS. The other rows follow in
    // file order, with DEMAND 5 and RESOURCE 20009 turned into their formed names.
    EXPECT_EQ(rows, (std::vector<std::string>{"PROFIT", "HOURS", "demand#5", "r@2 #9"}));
    EXPECT_EQ(columns, (std::vector<std::string>{"#1", "@2 #5"}));
    // The blanks between the key and the description are dropped, but the run of blanks inside the
    // description is kept as written.
    EXPECT_EQ(plan.columns[0].description, "widgets   made");
    ASSERT_EQ(plan.records.size(), 4u);
    EXPECT_EQ(plan.records[0].line, 12);
    EXPECT_EQ(plan.records[1].line, 13);
    EXPECT_EQ(plan.records[1].b, 4.0f);
    EXPECT_EQ(plan.records[3].kind, vx::RECORD_TRANSFER);
}

// Writing the records back changes the form but not the values: the remark, the line break inside
// a record and the blanks disappear. Only a row name equal to the plan's objective is replaced by
// the label, so PROFIT becomes " max: PROFIT" while HOURS stays as it is.
TEST(NativePlan, RecordLinesAreTheListFormWithTheObjectiveUnderItsLabel) {
    NativePlan plan;
    std::string error;
    ASSERT_TRUE(vx::read_native_plan(SMALL_PLAN, plan, error)) << error;
    const std::string label = vx::plan_objective_label(plan);
    EXPECT_EQ(label, " max: PROFIT");
    std::vector<std::string> lines;
    for (const PlanRecord& r : plan.records) lines.push_back(vx::data_record_line(r, plan.objective, label));
    // Written out by hand: items separated by commas, numbers without the sign
    // position, texts in double quotes.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "1,4,1,1,0,2.5",
                         "1,6,1,3,\"HOURS\",1,0,4",
                         "0,6,0,3,\" max: PROFIT\",2,0,1E+38",
                         "1,5,20005,2,20009,1,1.5",
                     }));
}

// COST has four letters and gets two blanks to reach six, where PROFIT above needs none. The text
// also covers plain \n line ends, the sense in capitals (the small plan writes it in lower case)
// and a DATA line with no records after it, which is accepted.
TEST(NativePlan, AShortObjectiveNameIsPaddedToSixAndMinimizeIsMin) {
    NativePlan plan;
    std::string error;
    ASSERT_TRUE(vx::read_native_plan("VORTALINE PLAN\nOBJECTIVE COST MIN\nCOLUMN 1\nDATA\n", plan, error)) << error;
    EXPECT_FALSE(plan.maximize);
    EXPECT_EQ(vx::plan_objective_label(plan), " min: COST  ");
    EXPECT_TRUE(plan.records.empty());
}

// One refused text and the whole message it must give. The message is compared for equality, not
// searched for a part, so any change of wording in the reader has to be made in these tables too.
struct BadPlanCase {
    const char* meaning;
    std::string text;
    std::string error;  // the reason, with its line
};

TEST(NativePlan, IsRefusedWithTheLineAndTheReason) {
    const std::string head = "VORTALINE PLAN\nOBJECTIVE P MAX\nCOLUMN 1\nROW R\n";
    // Faults that show only once the whole text is read, such as a missing objective or DATA line,
    // have no line number in their message. The key 327680000 is the smallest one refused for its
    // group: 327680000 / 10000 = 32768, one more than 32767.
    const BadPlanCase cases[] = {
        {"an empty file", "", "the file is empty: a plan begins with the line VORTALINE PLAN"},
        {"another first line", "NAME X\n", "line 1: a plan begins with the line VORTALINE PLAN"},
        {"an unknown line", head + "COLUMNS 2\n",
         "line 5: unknown line COLUMNS (NAME, TEXT, OBJECTIVE, COLUMN, ROW, DEMAND, SUPPLY, RESOURCE or DATA)"},
        {"a name twice", head + "ROW R\n", "line 5: the name R is named twice"},
        {"a key that is no number", head + "COLUMN x1\n",
         "line 5: COLUMN needs a key (group x 10000 + item, at least 0), not \"x1\""},
        {"a demand of a grouped key", head + "DEMAND 10001\n",
         "line 5: DEMAND takes an item number from 0 to 9999, not 10001"},
        {"no objective", "VORTALINE PLAN\nCOLUMN 1\nDATA\n", "the plan names no OBJECTIVE row"},
        {"two objectives", head + "OBJECTIVE Q MIN\n", "line 5: a plan has one objective row"},
        {"an objective without its sense", "VORTALINE PLAN\nOBJECTIVE P\n",
         "line 2: OBJECTIVE takes a row name and MAX or MIN"},
        {"no DATA line", head, "the plan has no DATA line before its records"},
        {"a record cut short", head + "DATA\n1,4,1,1,0\n", "line 6: the record ends before its value B"},
        {"a number that is none", head + "DATA\n1,4,1,1,x,2\n", "line 6: value A must be a number, not x"},
        {"a flag that is no whole number", head + "DATA\n1.5,4,1,1,0,2\n",
         "line 6: flag must be a whole number from -32768 to 32767, not 1.5"},
        {"a key of a group beyond 16 bits", head + "DATA\n1,4,327680000,1,0,2\n",
         "line 6: data key 327680000 has a group number beyond 32767"},
        {"an empty item", head + "DATA\n1,,4\n", "line 6: an empty item"},
        {"a quote not closed", head + "DATA\n1,6,1,3,\"R,1,0,1\n", "line 6: a quoted text has no closing quote"},
        {"a row the plan does not name", head + "DATA\n1,6,1,3,\"S\",1,0,1\n",
         "line 6: the record names the row \"S\", which the plan does not name"},
        {"a column the plan does not name", head + "DATA\n1,4,2,1,0,1\n",
         "line 6: the record names the column \"#2\", which the plan does not name"},
        {"a transfer to a demand row not named", head + "DATA\n1,5,1,1,1,1,1\n",
         "line 6: the record names the row \"demand#1\", which the plan does not name"},
    };
    for (const BadPlanCase& c : cases) {
        // The plan and the error are new for each case, so a message left by an earlier case
        // cannot make a later one pass.
        NativePlan plan;
        std::string error;
        EXPECT_FALSE(vx::read_native_plan(c.text, plan, error)) << c.meaning;
        EXPECT_EQ(error, c.error) << c.meaning;
    }
}

// Every coded field of a record holds a value the generator acts on, and a
// record ends at its own line: a fault is reported at the line it stands on.
TEST(NativePlan, RecordsOfUnknownValuesAreRefusedAtTheirLineWithTheField) {
    // DATA is line 7: the records begin on line 8.
    const std::string head = "VORTALINE PLAN\nOBJECTIVE P MAX\nCOLUMN 1\nROW R\nDEMAND 1\nRESOURCE 1\nDATA\n";
    const std::string good = "1,4,1,1,0,2\n";
    const BadPlanCase cases[] = {
        {"a flag of 7", head + good + "7,4,1,1,0,2\n", "line 9: flag must be 0 (remove) or 1 (set), not 7"},
        {"a flag of -1", head + "-1,4,1,1,0,2\n", "line 8: flag must be 0 (remove) or 1 (set), not -1"},
        {"a record kind of 9", head + good + "1,9,1\n",
         "line 9: record kind must be 4 (column data), 5 (transfer) or 6 (row entry), not 9"},
        {"a record kind of 3", head + "1,3,1\n",
         "line 8: record kind must be 4 (column data), 5 (transfer) or 6 (row entry), not 3"},
        {"a data kind of 14", head + "1,4,1,14,0,2\n",
         "line 8: data kind must be 1 (price), 2 (cost), 3 (low limit), 4 (high limit), 5 (fix limit), "
         "6 (range limit), 7 (binary), 8 (integer) or 9 (semi-continuous), not 14"},
        {"a data kind of 0", head + "1,4,1,0,0,2\n",
         "line 8: data kind must be 1 (price), 2 (cost), 3 (low limit), 4 (high limit), 5 (fix limit), "
         "6 (range limit), 7 (binary), 8 (integer) or 9 (semi-continuous), not 0"},
        {"a transfer kind of 3", head + "1,5,1,3,1,1,1\n",
         "line 8: transfer kind must be 1 (within the item) or 2 (with a resource row), not 3"},
        {"a transfer kind of 0", head + "1,5,1,0,1,1,1\n",
         "line 8: transfer kind must be 1 (within the item) or 2 (with a resource row), not 0"},
        {"a direction of 4", head + "1,5,1,1,1,4,1\n",
         "line 8: direction must be 1 (demand), 2 (supply, sign negated) or 3 (supply, sign kept), not 4"},
        {"a row sense of 9", head + "1,6,1,9,\"R\",1,0,1\n",
         "line 8: row sense must be 3 (<LE>), 4 (<EQ>), 5 (<GE>), 6 (<RN>), 7 (<EQ>), -1 (<XFERcost>) or "
         "-2 (<APLYcost>), not 9"},
        {"a row sense of the objective's type", head + "1,6,1,1,\"R\",1,0,1\n",
         "line 8: row sense must be 3 (<LE>), 4 (<EQ>), 5 (<GE>), 6 (<RN>), 7 (<EQ>), -1 (<XFERcost>) or "
         "-2 (<APLYcost>), not 1"},
        {"a sign flag of 0", head + "1,6,1,3,\"R\",0,0,1\n",
         "line 8: sign flag must be 1 (keep) or 2 (negate), not 0"},
        {"a field on the record's next line", head + "1,4,1,\n14,0,2\n",
         "line 9: data kind must be 1 (price), 2 (cost), 3 (low limit), 4 (high limit), 5 (fix limit), "
         "6 (range limit), 7 (binary), 8 (integer) or 9 (semi-continuous), not 14"},
        // A record cut short is reported at its own line, not at the next
        // record's, whose items it would otherwise take as its own.
        {"a short record on line 12", head + good + "; remarks\n\n\n1,4,1,1,0\n\n\n\n\n1,4,1,2,0,3\n",
         "line 12: the record ends before its value B"},
        {"a short row entry before another record", head + "1,6,1,3,\"R\",1\n1,4,1,1,0,2\n",
         "line 8: the record ends before its value A"},
        {"a short record continued over a remark", head + "1,4,1,\n; the values\n1,0\n",
         "line 10: the record ends before its value B"},
        {"a short record at the end of the file", head + good + "1,5,1,1,1\n",
         "line 9: the record ends before its direction"},
    };
    for (const BadPlanCase& c : cases) {
        NativePlan plan;
        std::string error;
        EXPECT_FALSE(vx::read_native_plan(c.text, plan, error)) << c.meaning;
        EXPECT_EQ(error, c.error) << c.meaning;
        // The same records in a scenario file, from its line 1.
        std::vector<PlanRecord> records;
        const std::string records_text = c.text.substr(head.size());
        EXPECT_FALSE(vx::read_data_records(records_text, 1, records, error)) << c.meaning;
        // "line " is five characters long, so the number starts at index 5 and stoi stops at the
        // colon.
        const int plan_line = std::stoi(c.error.substr(5));
        EXPECT_EQ(error, "line " + std::to_string(plan_line - 7) + c.error.substr(c.error.find(':')))
            << c.meaning;
    }
}

// Every value the generator knows passes, each on its own line, several
// records on one line too.
TEST(NativePlan, RecordsOfEveryKnownValueAreTaken) {
    std::string text;
    // Counted in the loop headers next to the text, so it follows the loops if a value is added.
    // Each flag gives 9 column records, 2 x 3 transfers and 7 x 2 row entries, 29 in all, so both
    // flags give 58.
    int expected = 0;
    for (int flag = 0; flag <= 1; ++flag) {
        for (int kind = 1; kind <= 9; ++kind, ++expected) text += std::to_string(flag) + ",4,1," + std::to_string(kind) + ",0,2\n";
        for (int tk = 1; tk <= 2; ++tk) {
            for (int dir = 1; dir <= 3; ++dir, ++expected)
                text += std::to_string(flag) + ",5,1," + std::to_string(tk) + ",1," + std::to_string(dir) + ",1\n";
        }
        for (int sense : {3, 4, 5, 6, 7, -1, -2}) {
            for (int sign = 1; sign <= 2; ++sign, ++expected)
                text += std::to_string(flag) + ",6,1," + std::to_string(sense) + ",\"R\"," + std::to_string(sign) + ",0,1\n";
        }
    }
    // Two records share one line, parted by a comma like the items within a record. The reader
    // therefore has to end a record by its number of items, not by the line end alone.
    text += "1,4,1,1,0,2, 1,4,1,2,0,3\n";
    expected += 2;
    std::vector<PlanRecord> records;
    std::string error;
    ASSERT_TRUE(vx::read_data_records(text, 1, records, error)) << error;
    EXPECT_EQ(records.size(), static_cast<size_t>(expected));
    EXPECT_EQ(records.back().line, expected - 1);
}

// A plan takes memory for what the system can hold: beyond the records a
// plan of 800 names can set, it is refused at the first record too many.
TEST(NativePlan, MoreRecordsThanThePlanCanSetAreRefused) {
    std::string text;
    // Each record line is 12 characters with its line end, so the text is built without growing
    // the string again.
    text.reserve((vx::PLAN_RECORD_LIMIT + 1) * 12);
    // The bound is inclusive, which gives one record more than the limit. All the records are the
    // same, so the limit counts records read and not different values set.
    for (size_t k = 0; k <= vx::PLAN_RECORD_LIMIT; ++k) text += "1,4,1,1,0,2\n";
    std::vector<PlanRecord> records;
    std::string error;
    EXPECT_FALSE(vx::read_data_records(text, 1, records, error));
    EXPECT_EQ(error, "line " + std::to_string(vx::PLAN_RECORD_LIMIT + 1) + ": more than " +
                         std::to_string(vx::PLAN_RECORD_LIMIT) +
                         " records: a plan of 800 names sets no more values than that");
    // The message above is built from the constant and would follow a change to it unnoticed; this
    // line holds the number itself.
    EXPECT_EQ(vx::PLAN_RECORD_LIMIT, 162400u);
}

// The objective row counts as a name: 800 columns and one objective make 801. The message has no
// line number, as it speaks of the total.
TEST(NativePlan, MoreThanEightHundredNamesAreRefused) {
    std::string text = "VORTALINE PLAN\nOBJECTIVE P MAX\n";
    for (int k = 1; k <= 800; ++k) text += "COLUMN " + std::to_string(k) + "\n";
    text += "DATA\n";
    NativePlan plan;
    std::string error;
    EXPECT_FALSE(vx::read_native_plan(text, plan, error));
    EXPECT_EQ(error, "the plan names 801 rows and columns; the system holds 800");
}

// Reading and name checking are separate steps for a scenario, since the record reader is given no
// plan. The LABOUR record is well formed and reads without error; only the check against the plan
// refuses it, using the line kept in the record, which is 2 after the blank first line.
TEST(ScenarioRecords, AreCheckedAgainstThePlansNames) {
    NativePlan plan;
    std::string error;
    ASSERT_TRUE(vx::read_native_plan(SMALL_PLAN, plan, error)) << error;
    std::vector<PlanRecord> records;
    ASSERT_TRUE(vx::read_data_records("; scenario\n1,4,1,2,0,3\n", 1, records, error)) << error;
    EXPECT_TRUE(vx::check_record_names(plan, records, error)) << error;
    ASSERT_TRUE(vx::read_data_records("\n1,6,1,3,\"LABOUR\",1,0,4\n", 1, records, error)) << error;
    EXPECT_FALSE(vx::check_record_names(plan, records, error));
    EXPECT_EQ(error, "line 2: the record names the row \"LABOUR\", which the plan does not name");
    // Records end at a 1Ah byte, as the generator reads them.
    ASSERT_TRUE(vx::read_data_records("1,4,1,2,0,3\n\x1A\ngarbage\n", 1, records, error)) << error;
    // The vector still held the LABOUR record before this read, so a size of 1 also shows that the
    // reader replaces the contents and does not append to them.
    EXPECT_EQ(records.size(), 1u);
}

// The demo files are read from the source tree, so this test fails if a plan or scenario there is
// edited in a way the reader refuses, or if its counts change.
TEST(DemoPlans, TheWorkshopAndItsScenariosRead) {
    const std::string dir = std::string(VX_SOURCE_DIR) + "/data/plans/";
    NativePlan plan;
    std::string error;
    const std::string text = vx::test::read_file(dir + "P0001.DBS");
    ASSERT_TRUE(vx::is_native_plan(text));
    ASSERT_TRUE(vx::read_native_plan(text, plan, error)) << error;
    EXPECT_EQ(plan.rows.size(), 6u);
    EXPECT_EQ(plan.columns.size(), 9u);
    // Every data kind 1 to 9 is used, and transfers of both kinds.
    std::vector<bool> kinds(10, false);
    bool transfer_within = false, transfer_resource = false;
    for (const PlanRecord& r : plan.records) {
        // `code` means a different thing for each record kind: the data kind here, the transfer
        // kind on the next line. The reader refuses data kinds outside 1 to 9, so the index stays
        // within the ten slots; slot 0 is not used.
        if (r.kind == vx::RECORD_COLUMN_DATA) kinds[static_cast<size_t>(r.code)] = true;
        // The conditional picks which of the two flags is assigned. Code 1 is a transfer within
        // the item, and the only other code the reader accepts is 2, with a resource row.
        if (r.kind == vx::RECORD_TRANSFER) (r.code == 1 ? transfer_within : transfer_resource) = true;
    }
    for (int k = 1; k <= 9; ++k) EXPECT_TRUE(kinds[static_cast<size_t>(k)]) << "data kind " << k;
    EXPECT_TRUE(transfer_within);
    EXPECT_TRUE(transfer_resource);
    for (const char* scenario : {"P0001-02.DTA", "P0001-03.DTA"}) {
        std::vector<PlanRecord> records;
        ASSERT_TRUE(vx::read_data_records(vx::test::read_file(dir + scenario), 1, records, error)) << error;
        EXPECT_TRUE(vx::check_record_names(plan, records, error)) << scenario << ": " << error;
        EXPECT_EQ(records.size(), 1u) << scenario;
    }
}

}  // namespace
