// The tableau of one scenario: the sort and the lookup of names, the
// objective row, the records applied to the store and the shared tables,
// the price transfer, the size checks and the time estimate.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/runstate.h"
#include "common/start_constants.h"
#include "matrix/matrix.h"
#include "tablegen/generator.h"
#include "tablegen/texts.h"
#include "tests/support/errors.h"
#include "tests/tablegen/tablegen_fixture.h"

namespace vx {
namespace {

using test::GeneratorInProcess;

class Tableau : public GeneratorInProcess {
protected:
    int row_of(const std::string& name) {
        for (int i = 1; i <= run.row_count; ++i) {
            if (row_name(i) == name) return i;
        }
        return 0;
    }
    int column_of(const std::string& name) {
        for (int j = 1; j <= run.col_count; ++j) {
            if (column_name(j) == name) return j;
        }
        return 0;
    }
    // The element of the named row and column in the store left by the run.
    double stored(const std::string& row, const std::string& column) {
        reopen_store();
        const double v = element(row_of(row), column_of(column));
        matrix_close();
        return v;
    }
};

const std::string OBJECTIVE = " min: COST  ";

TEST_F(Tableau, SortingPutsEachRangeInByteOrder) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"one"},
        {"b", "a"},
        {"abc", "ab", "a", "", "abd"},
        {"\xE9t\xE9", "zeta", "Zeta", "#10", "#9", "#1", "@2 #5", "@10 #1"},
        {"k", "j", "i", "h", "g", "f", "e", "d", "c", "b", "a", "k", "a", "m", "l", "n", "o", "q", "p", "r", "s"},
    };
    for (const auto& names : cases) {
        set_model({names, names});
        sort_names();
        std::vector<std::string> expected = names;
        std::sort(expected.begin(), expected.end());  // byte order: char_traits compares unsigned bytes
        for (size_t k = 0; k < names.size(); ++k) {
            EXPECT_EQ(row_name(static_cast<int>(k + 1)), expected[k]) << "row " << k + 1;
            EXPECT_EQ(column_name(static_cast<int>(k + 1)), expected[k]) << "column " << k + 1;
        }
    }
}

// An ordinary binary search in each range: every name at both ends and in
// ranges of one and two names, never a name outside the range.
TEST_F(Tableau, FindingFindsEveryNameOfBothRangesAndNothingBeside) {
    const std::vector<std::string> names = {"a", "c", "e", "g", "i", "k", "m"};
    for (int count = 1; count <= 7; ++count) {
        for (int master = 0; master <= count; ++master) {
            // Each range sorted on its own: the master's the greater names,
            // the appended ones the smaller.
            std::vector<std::string> columns(names.begin() + (count - master), names.begin() + count);
            columns.insert(columns.end(), names.begin(), names.begin() + (count - master));
            set_model({columns, columns});
            run.master_col_count = static_cast<int16_t>(master);
            run.master_row_count = static_cast<int16_t>(master);
            run.name_table[static_cast<size_t>(count + 1)] = "z-old";  // the slot after the columns
            run.name_table[static_cast<size_t>(run.name_top - count - 1)] = "z-old";  // and after the rows
            run.name_table[0] = "..none..";
            for (int k = 1; k <= count; ++k) {
                run.status = 0;
                EXPECT_EQ(find_column(column_name(k)), k) << count << "/" << master << " " << column_name(k);
                EXPECT_EQ(find_row(row_name(k)), k) << count << "/" << master << " " << row_name(k);
                EXPECT_EQ(run.status, 0);
            }
            for (const char* absent : {"", "b", "d", "n", "z", "z-old", "..none.."}) {
                run.status = 0;
                EXPECT_EQ(find_column(absent), 0) << count << "/" << master << " " << absent;
                EXPECT_EQ(find_row(absent), 0) << count << "/" << master << " " << absent;
                EXPECT_EQ(run.status, 2);
            }
        }
    }
}

TEST_F(Tableau, TheObjectiveRowIsTheLabelByteForByte) {
    const struct {
        const char* meaning;
        std::vector<std::string> rows;
        int16_t mode;
        const char* objective;  // the row expected, "" for none
        int16_t type;
    } cases[] = {
        {"the label with its blanks, minimised", {"COST", OBJECTIVE, "cap"}, 1, " min: COST  ", 2},
        {"an even mode maximises", {OBJECTIVE, "cap"}, 2, " min: COST  ", 1},
        {"a name without the label's blanks is no objective", {"COST", " min: COST", "cap"}, 1, "", 0},
    };
    for (const auto& c : cases) {
        set_model({c.rows, {"#1"}});
        run.objective_mode = c.mode;
        write_data("1,6,1,3,\"cap\",1,0,1\r\n");
        ASSERT_EQ(generate(), "") << c.meaning;
        if (*c.objective == 0) {
            EXPECT_EQ(run.objective_row, 0) << c.meaning;
            EXPECT_EQ(run.status, 0) << c.meaning;
            continue;
        }
        EXPECT_EQ(run.objective_row, row_of(c.objective)) << c.meaning;
        EXPECT_EQ(row_type(run.objective_row), c.type) << c.meaning;
    }
}

TEST_F(Tableau, RightHandSidesAddUpWithTheirSignTurnedOver) {
    const struct {
        const char* meaning;
        const char* records;
        float lower, upper;
    } cases[] = {
        {"LE 10 and 5, sign flag 1", "1,6,0,3,\"cap\",1,0,10\r\n1,6,0,3,\"cap\",1,0,5\r\n", -15, -15},
        {"LE 10 and 5, sign flag 2", "1,6,0,3,\"cap\",2,0,10\r\n1,6,0,3,\"cap\",2,0,5\r\n", 15, 15},
        {"range 2 and 8, sign flag 2", "1,6,0,6,\"cap\",2,2,8\r\n", 2, 8},
        // Read literally (A x s from the lower, B x s from the upper) this
        // would be -2 and -8: a lower limit above the upper one.
        {"range 2 and 8, sign flag 1", "1,6,0,6,\"cap\",1,2,8\r\n", -8, -2},
        {"a removal clears both limits", "1,6,0,3,\"cap\",1,0,10\r\n0,6,0,3,\"cap\",1,0,5\r\n", 0, 0},
        {"a row sense other than 6 takes B for A", "1,6,0,5,\"cap\",2,99,4\r\n", 4, 4},
    };
    for (const auto& c : cases) {
        set_model({{OBJECTIVE, "cap"}, {"#1"}});
        write_data(std::string("1,6,1,3,\"cap\",1,0,1\r\n") + c.records);
        ASSERT_EQ(generate(), "") << c.meaning;
        const int cap = row_of("cap");
        EXPECT_EQ(row_lower(cap), c.lower) << c.meaning;
        EXPECT_EQ(row_upper(cap), c.upper) << c.meaning;
        EXPECT_LE(row_lower(cap), row_upper(cap)) << c.meaning;
    }
}

TEST_F(Tableau, RowEntriesSetTheTypeAndTheCoefficientTimesTheSign) {
    set_model({{OBJECTIVE, "cap", "bal"}, {"#1", "#2"}});
    write_data(
        "1,6,1,5,\"cap\",2,0,4\r\n"
        "1,6,2,3,\"cap\",1,0,3\r\n"
        "1,6,1,4,\"bal\",1,0,1\r\n"
        "0,6,2,4,\"bal\",1,0,7\r\n"  // a removal stores 0
        "1,6,2,3,\" min: COST  \",1,0,6\r\n"
        "1,6,1,3,\" min: COST  \",1,0,2\r\n");
    ASSERT_EQ(generate(), "");
    EXPECT_EQ(row_type(row_of("cap")), 3);  // the last record's sense
    EXPECT_EQ(row_type(row_of(OBJECTIVE)), 3);  // the objective row too takes the record's sense
    EXPECT_EQ(stored("cap", "#1"), -4.0);
    EXPECT_EQ(stored("cap", "#2"), 3.0);
    EXPECT_EQ(stored("bal", "#1"), 1.0);
    EXPECT_EQ(stored("bal", "#2"), 0.0);
}

TEST_F(Tableau, ColumnDataSetTypesAndBounds) {
    const struct {
        const char* meaning;
        const char* records;
        int16_t type;
        float lower, upper;
    } cases[] = {
        {"a low limit sets only the lower bound", "1,4,1,3,0,5\r\n", 1, 5, PLUS_INFINITY},
        {"a high limit sets only the upper bound", "1,4,1,4,9,7\r\n", 2, 0, 7},
        {"a high limit removed", "1,4,1,4,0,7\r\n0,4,1,4,0,7\r\n", 2, 0, PLUS_INFINITY},
        {"low and high limit 5 make a fixed column", "1,4,1,3,0,5\r\n1,4,1,4,0,5\r\n", 3, 5, 5},
        {"a fix limit of 3", "1,4,1,5,0,3\r\n", 3, 3, 3},
        {"a range of 2 and 8", "1,4,1,6,2,8\r\n", 4, 2, 8},
        {"a binary variable", "1,4,1,7,0,0\r\n", 5, 0, 1},
        {"an integer variable of 2.7 and -1.5", "1,4,1,8,2.7,-1.5\r\n", 6, 2, -1},
        {"a semi-continuous variable", "1,4,1,9,3,12\r\n", 7, 0, 12},
        // Removals put the bounds of their kind back to the defaults. Read
        // literally, a removed low or fix limit would set the lower bound to
        // 1E+38 (fixed at infinity) and a removed binary would keep 0 and 1.
        {"a low limit removed", "1,4,1,3,0,5\r\n0,4,1,3,0,5\r\n", 1, 0, PLUS_INFINITY},
        {"a low limit removed keeps the upper bound", "1,4,1,4,0,7\r\n0,4,1,3,0,5\r\n", 1, 0, 7},
        {"a fix limit removed", "1,4,1,5,0,3\r\n0,4,1,5,0,3\r\n", 5 - 2, 0, PLUS_INFINITY},
        {"a binary variable removed", "1,4,1,7,0,0\r\n0,4,1,7,0,0\r\n", 5, 0, PLUS_INFINITY},
        {"a range removed", "1,4,1,6,2,8\r\n0,4,1,6,2,8\r\n", 4, 0, PLUS_INFINITY},
    };
    for (const auto& c : cases) {
        set_model({{OBJECTIVE, "cap"}, {"#1", "#2"}});
        write_data(std::string("1,6,1,3,\"cap\",1,0,1\r\n") + c.records);
        ASSERT_EQ(generate(), "") << c.meaning;
        EXPECT_EQ(column_type(1), c.type) << c.meaning;
        EXPECT_EQ(column_lower(1), c.lower) << c.meaning;
        EXPECT_EQ(column_upper(1), c.upper) << c.meaning;
        EXPECT_EQ(run.master_third_count, 1) << c.meaning;
        EXPECT_EQ(column_type(2), 0) << c.meaning;
    }
}

TEST_F(Tableau, PricesAndCostsAreObjectiveCoefficients) {
    set_model({{OBJECTIVE, "cap"}, {"#1", "#2", "#3"}});
    write_data(
        "1,4,1,1,0,4\r\n"
        "1,4,2,2,0,5\r\n"
        "1,4,3,1,0,6\r\n0,4,3,1,0,6\r\n"
        "1,6,1,3,\"cap\",1,0,1\r\n");
    ASSERT_EQ(generate(), "");
    EXPECT_EQ(stored(OBJECTIVE, "#1"), 4.0);
    EXPECT_EQ(stored(OBJECTIVE, "#2"), -5.0);
    EXPECT_EQ(stored(OBJECTIVE, "#3"), 0.0);
}

TEST_F(Tableau, WithoutAnObjectiveRowPricesHaveNoEffect) {
    set_model({{"cap"}, {"#1"}});
    write_data("1,4,1,1,0,4\r\n1,6,1,3,\"cap\",1,0,1\r\n");
    ASSERT_EQ(generate(), "");
    EXPECT_EQ(run.objective_row, 0);
    EXPECT_EQ(stored("cap", "#1"), 1.0);
}

TEST_F(Tableau, TransferRecordsFeedAndDrawFromDemandSupplyAndResourceRows) {
    set_model({{OBJECTIVE, "demand#3", "supply#3", "r@0 #5", "r@2 #5"}, {"#3", "#5", "@2 #3"}});
    write_data(
        // Transfer within the item: demand#3 fed by #3, drawn by #5.
        "1,5,3,1,5,1,2\r\n"
        // Kind 2, transfer key 5: the column #3 (group 0, the header's item)
        // draws from supply#3 and from the resource row r@0 #5 (sign kept).
        "1,5,3,2,5,3,4\r\n"
        // Kind 2, transfer key 20005, direction 2: column @2 #3, row r@2 #5, sign negated.
        "1,5,3,2,20005,2,6\r\n"
        // Kind 0: the transfer column of the record before (@2 #3).
        "1,5,3,0,5,1,8\r\n");
    ASSERT_EQ(generate(), "");
    for (const char* row : {"demand#3", "supply#3", "r@0 #5"}) EXPECT_EQ(row_type(row_of(row)), 4) << row;
    EXPECT_EQ(row_type(row_of("r@2 #5")), 0);  // a single element and no right-hand side: taken out
    EXPECT_EQ(stored("demand#3", "#3"), 1.0);
    EXPECT_EQ(stored("demand#3", "#5"), -2.0);
    EXPECT_EQ(stored("demand#3", "@2 #3"), -8.0);
    // Fed by #3 (1), drawn by the same column (-4), fed again by the next record (1).
    EXPECT_EQ(stored("supply#3", "#3"), 1.0);
    EXPECT_EQ(stored("r@0 #5", "#3"), 4.0);
    EXPECT_EQ(stored("r@0 #5", "@2 #3"), 8.0);  // kind 0 goes on to the resource row of its transfer key
    EXPECT_EQ(stored("supply#3", "@2 #3"), -6.0);
    EXPECT_EQ(stored("r@2 #5", "@2 #3"), -6.0);
    EXPECT_NE(run.option_bits & 32, 0);
}

TEST_F(Tableau, ATransferOfKindZeroBeforeAnyOtherHasNoColumn) {
    set_model({{OBJECTIVE, "demand#3"}, {"#3"}});
    write_data("1,5,3,0,5,1,2\r\n");
    EXPECT_EQ(generate(), MESSAGE_MALFORMED);
}

TEST_F(Tableau, TheDemandAndSupplyFlagKeepsTheLowOptionBits) {
    const struct {
        std::vector<std::string> rows;
        int16_t bits_in, bits_out;
    } cases[] = {
        {{OBJECTIVE, "cap"}, 4 + 8 + 64, 4 + 8},
        {{OBJECTIVE, "cap", "supply"}, 1, 1 + 32},
        {{OBJECTIVE, "cap", "demandX"}, 16, 16 + 32},
        {{OBJECTIVE, "cap", "Demand"}, 32, 0},
    };
    for (const auto& c : cases) {
        set_model({c.rows, {"#1"}});
        run.option_bits = c.bits_in;
        write_data("1,6,1,3,\"cap\",1,0,1\r\n");
        ASSERT_EQ(generate(), "");
        EXPECT_EQ(run.option_bits, c.bits_out) << c.bits_in;
    }
}

class PriceTransfer : public Tableau {
protected:
    // Columns #1 (price 4) and #2 (price 1); the row feeds on #1 with +1
    // and #2 draws 2 from it.
    void run_rows(const std::string& row) {
        set_model({{OBJECTIVE, row}, {"#1", "#2"}});
        write_data(
            "1,4,1,1,0,4\r\n1,4,2,1,0,1\r\n"
            "1,6,1,4,\"" + row + "\",1,0,1\r\n"
            "1,6,2,4,\"" + row + "\",1,0,-2\r\n");
        ASSERT_EQ(generate(), "");
    }
};

TEST_F(PriceTransfer, RowsBeginningDemandOrApplyHaveTheirPricesMoved) {
    const struct {
        const char* row;
        bool moved;
    } cases[] = {
        {"demand#3", true},
        {"apply$#9", true},
        {"demand#", true},
        {"supply#9", false},
        // Read literally ("the first seven characters occur anywhere in
        // demand#apply$#"), each of these would be moved as well.
        {"a", false},
        {"and", false},
        {"demand", false},
        {"$#", false},
        {"#", false},
    };
    for (const auto& c : cases) {
        run_rows(c.row);
        reopen_store();
        const int obj = run.objective_row;
        EXPECT_EQ(element(obj, 1), c.moved ? 0.0 : 4.0) << c.row;
        EXPECT_EQ(element(obj, 2), c.moved ? 9.0 : 1.0) << c.row;
        matrix_close();
    }
}

TEST_F(PriceTransfer, TheObjectiveRowItselfNamedAIsLeftAlone) {
    set_model({{"a", "demand#3"}, {"#1", "#2"}});
    run.objective_label = "a";
    write_data(
        "1,4,1,1,0,4\r\n1,4,2,1,0,1\r\n"
        "1,6,1,4,\"demand#3\",1,0,1\r\n1,6,2,4,\"demand#3\",1,0,-2\r\n"
        "1,6,1,4,\"a\",1,0,4\r\n");
    ASSERT_EQ(generate(), "");
    ASSERT_EQ(run.objective_row, row_of("a"));
    EXPECT_EQ(stored("a", "#1"), 0.0);  // moved by demand#3 only
    EXPECT_EQ(stored("a", "#2"), 9.0);
}

TEST_F(PriceTransfer, OnlyTheFirstPricedFeedingColumnIsMoved) {
    const struct {
        const char* meaning;
        const char* records;
        double c1, c2, c3;
    } cases[] = {
        {"the first feeding column has no price: the row is left alone",
         "1,4,2,1,0,1\r\n1,6,1,4,\"demand#3\",1,0,1\r\n1,6,2,4,\"demand#3\",1,0,-2\r\n", 0, 1, 0},
        {"a second priced feeding column keeps its price",
         "1,4,1,1,0,4\r\n1,4,2,1,0,3\r\n"
         "1,6,1,4,\"demand#3\",1,0,1\r\n1,6,2,4,\"demand#3\",1,0,1\r\n1,6,3,4,\"demand#3\",1,0,-1\r\n",
         0, 3, 4},
    };
    for (const auto& c : cases) {
        set_model({{OBJECTIVE, "demand#3"}, {"#1", "#2", "#3"}});
        write_data(c.records);
        ASSERT_EQ(generate(), "") << c.meaning;
        reopen_store();
        EXPECT_EQ(element(run.objective_row, 1), c.c1) << c.meaning;
        EXPECT_EQ(element(run.objective_row, 2), c.c2) << c.meaning;
        EXPECT_EQ(element(run.objective_row, 3), c.c3) << c.meaning;
        matrix_close();
    }
}

TEST_F(Tableau, UnknownNamesAreCountedAndTheRunStopsAfterTheWholeFile) {
    set_model({{OBJECTIVE, "cap"}, {"#1"}});
    write_data("1,6,1,3,\"nosuch\",1,0,1\r\n1,4,9,3,0,5\r\n1,6,1,3,\"cap\",1,0,1\r\n");
    EXPECT_EQ(generate(), MESSAGE_MALFORMED);
    EXPECT_TRUE(run.status > 0);
    EXPECT_FALSE(test::exists(home() / "VX.DTA"));  // read and deleted, not written again
    EXPECT_FALSE(test::exists(data_dir() / "P0007-01.ML"));
    EXPECT_FALSE(test::exists(data_dir() / "P0007-01.MT"));
}

TEST_F(Tableau, AMasterPlanWithoutAnyCoefficientIsADataError) {
    set_model({{OBJECTIVE, "cap"}, {"#1"}});
    write_data("1,6,0,3,\"cap\",1,0,10\r\n1,4,1,3,0,5\r\n");
    EXPECT_EQ(generate(), MESSAGE_DATA_ERROR);
}

TEST_F(Tableau, AMissingDataFileIsFileNotFound) {
    set_model({{OBJECTIVE, "cap"}, {"#1"}});
    EXPECT_EQ(test::error_number_of([&] { generate(); }), 53);
}

std::vector<std::string> numbered(const std::string& prefix, int count) {
    std::vector<std::string> out;
    for (int k = 1; k <= count; ++k) out.push_back(prefix + std::to_string(1000 + k));
    return out;
}

TEST_F(Tableau, AMatrixAboveTheServiceCapacityIsRefusedBeforeTheStoreExists) {
    const struct {
        int rows, cols, capacity;
        bool refused;
    } cases[] = {
        {300, 300, 64, true},   // 90,300 cells against 64,000
        {300, 300, 91, false},  // 90,300 against 91,000
    };
    for (const auto& c : cases) {
        set_model({numbered("r", c.rows), numbered("#", c.cols)});
        run.service_capacity = static_cast<int16_t>(c.capacity);
        write_data("1,6,1001,3,\"r1001\",1,0,1\r\n");
        std::filesystem::remove(home() / "VX.MAT");
        const std::string message = generate();
        EXPECT_EQ(message, c.refused ? std::string(MATRIX_OVERFLOW_MESSAGE) : std::string()) << c.rows;
        if (c.refused) {
            EXPECT_FALSE(test::exists(home() / "VX.MAT"));
        }
    }
}

TEST_F(Tableau, TheTimeEstimateIsFormedWithoutSixteenBitOverflow) {
    run.row_count = 300;
    run.col_count = 300;
    run.time_per_cell = 0.0001f;
    estimate_time();
    EXPECT_EQ(run.countdown, 90000.0f * 0.0001f);
}

TEST_F(Tableau, TheColumnCapacityGrowsEveryRunUntilItWouldPassSixteenBits) {
    set_model({{OBJECTIVE, "cap"}, {"#1"}});
    run.col_capacity = 100;
    ASSERT_TRUE(grow_column_capacity());
    EXPECT_EQ(run.col_capacity, 2 + 100 + 1 + 2);
    run.col_capacity = 32767 - 5;
    ASSERT_TRUE(grow_column_capacity());
    EXPECT_EQ(run.col_capacity, 32767);
    run.col_capacity = 32767 - 4;
    EXPECT_FALSE(grow_column_capacity());
    EXPECT_EQ(run.col_capacity, 32767 - 4);

    // A run with a capacity that would wrap ends with the MATRIX overflow.
    write_data("1,6,1,3,\"cap\",1,0,1\r\n");
    run.col_capacity = 32767 - 4;
    EXPECT_EQ(generate(), MATRIX_OVERFLOW_MESSAGE);
    EXPECT_EQ(run.col_capacity, 32767 - 4);
}

TEST_F(Tableau, RunsInOneSessionKeepAddingToTheColumnCapacity) {
    int16_t previous = 0;
    for (int k = 0; k < 3; ++k) {
        set_model({{OBJECTIVE, "cap"}, {"#1", "#2"}});
        run.col_capacity = previous;
        write_data("1,6,1,3,\"cap\",1,0,1\r\n");
        ASSERT_EQ(generate(), "");
        EXPECT_EQ(run.col_capacity, previous + 2 + 2 + 2);
        previous = run.col_capacity;
    }
}

}  // namespace
}  // namespace vx
