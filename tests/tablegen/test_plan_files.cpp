// The files of the master plan and of a scenario, byte for byte against
// fixtures written out by hand: the plan list (.ML), the plan matrix (.MT),
// the active matrix VX.MTC, the output VX.DTA and the name list VX.LST; the
// merge of a scenario into its master plan, the names limit, and the master
// plan's pair replaced only as a whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/runstate.h"
#include "common/start_constants.h"
#include "matrix/matrix.h"
#include "platform/file_faults.h"
#include "tablegen/generator.h"
#include "tablegen/texts.h"
#include "tests/support/errors.h"
#include "tests/tablegen/tablegen_fixture.h"

namespace vx {
namespace {

using test::crlf;
using test::element_record;
using test::header_record;
using test::records;
using test::SingleBytes;
using test::words_record;

const std::string OBJECTIVE = " min: COST  ";
const std::string END_LINE = "\x1A";

// Program singles written out by hand (bytes 0 to 3; byte 3 the exponent
// with bias 128 + 1, bit 7 of byte 2 the sign).
constexpr SingleBytes ONE_S = {0x00, 0x00, 0x00, 0x81};        // 1
constexpr SingleBytes MINUS_ONE_S = {0x00, 0x00, 0x80, 0x81};  // -1
constexpr SingleBytes TWO_S = {0x00, 0x00, 0x00, 0x82};        // 2
constexpr SingleBytes MINUS_THREE_S = {0x00, 0x00, 0xC0, 0x82};  // -3 = -1.5 x 2
constexpr SingleBytes FOUR_S = {0x00, 0x00, 0x00, 0x83};       // 4
constexpr SingleBytes INFINITY_S = {0x99, 0x76, 0x16, 0xFF};   // 1E+38

class PlanFiles : public test::GeneratorInProcess {
protected:
    // The master plan of the byte-exact fixtures: five rows and three
    // columns, an objective, a range row, a row with one element and no
    // right-hand side, a row without elements, two bounded columns.
    void generate_small_master(bool with_objective = true) {
        set_model({{"cap", "one", OBJECTIVE, "bal", "empty"}, {"#3", "#1", "#2"}});
        if (!with_objective) run.objective_label = " min: NONE  ";
        write_data(
            "1,4,1,1,0,4\r\n"          // price of #1
            "1,4,2,2,0,3\r\n"          // cost of #2
            "1,6,1,3,\"cap\",1,0,1\r\n"
            "1,6,2,3,\"cap\",1,0,2\r\n"
            "1,6,0,3,\"cap\",2,0,10\r\n"
            "1,6,2,6,\"bal\",1,0,1\r\n"
            "1,6,3,6,\"bal\",1,0,-1\r\n"
            "1,6,0,6,\"bal\",2,2,8\r\n"
            "1,6,3,3,\"one\",1,0,2\r\n"
            "1,6,0,5,\"empty\",1,0,0\r\n"
            "1,4,1,3,0,5\r\n"          // #1 low limit 5
            "1,4,2,4,0,7\r\n");        // #2 high limit 7
        ASSERT_EQ(generate(), "");
    }

    // A master plan of rows cap, lab and the objective, columns #1 to #4.
    void generate_master_3_by_4() {
        set_model({{"lab", OBJECTIVE, "cap"}, {"#4", "#3", "#2", "#1"}});
        write_data(
            "1,4,1,1,0,1\r\n1,4,2,1,0,2\r\n1,4,3,1,0,3\r\n1,4,4,1,0,4\r\n"
            "1,6,1,3,\"cap\",1,0,1\r\n1,6,2,3,\"cap\",1,0,1\r\n1,6,0,3,\"cap\",2,0,10\r\n"
            "1,6,3,5,\"lab\",1,0,1\r\n1,6,4,5,\"lab\",1,0,1\r\n1,6,0,5,\"lab\",2,0,4\r\n"
            "1,4,4,4,0,9\r\n");
        ASSERT_EQ(generate(), "");
    }

    std::vector<uint8_t> bytes(const std::filesystem::path& p) const { return test::read_bytes(p); }
};

TEST_F(PlanFiles, TheMasterPlanListFile) {
    generate_small_master();
    EXPECT_EQ(test::read_file(data_dir() / "P0007-01.ML"),
              crlf({"5,3,2",
                    "\" min: COST  \",2,0,0",
                    "\"bal\",6,2,8",
                    "\"cap\",3,10,10",
                    "\"empty\",5,0,0",
                    "\"one\",3,0,0",  // the list keeps the type of the row taken out
                    "\"#1\"", "\"#2\"", "\"#3\"",
                    "1,1,5,1E+38",
                    "2,2,0,7",
                    END_LINE}));
    EXPECT_FALSE(test::exists(data_dir() / "P0007-01.ML$"));
    EXPECT_FALSE(test::exists(data_dir() / "P0007-01.MT$"));
}

TEST_F(PlanFiles, ThePlanMatrixFileKeepsTheSingleEntryRowAndHasNoHeaderForTheEmptyRow) {
    generate_small_master();
    // A header's bytes 4-5 are what the record before it left in the buffer:
    // the last element of its row; the end record's those of the last header.
    EXPECT_EQ(bytes(data_dir() / "P0007-01.MT"),
              records({header_record(1, 2, 0xC0, 0x82), element_record(1, FOUR_S), element_record(2, MINUS_THREE_S),
                       header_record(2, 2, 0x80, 0x81), element_record(2, ONE_S), element_record(3, MINUS_ONE_S),
                       header_record(3, 2, 0x00, 0x82), element_record(1, ONE_S), element_record(2, TWO_S),
                       header_record(5, 1, 0x00, 0x82), element_record(3, TWO_S),  // row "one"
                       header_record(9999, 0, 0x00, 0x82)}));
    EXPECT_EQ(row_type(5), 0);  // out of the optimization
    EXPECT_EQ(row_type(4), 5);  // the row without elements keeps its type
    EXPECT_EQ(gen.report_row_count, 4);
}

TEST_F(PlanFiles, TheActiveMatrixFileHoldsTheRowsOfTheOptimization) {
    generate_small_master();
    EXPECT_EQ(bytes(home() / "VX.MTC"),
              records({words_record(1, 1, 1), element_record(1, FOUR_S), element_record(2, MINUS_THREE_S),
                       words_record(2, 1, 1), element_record(2, ONE_S), element_record(3, MINUS_ONE_S),
                       words_record(3, 2, 0), element_record(1, ONE_S), element_record(2, TWO_S),
                       words_record(9999, 0, 0)}));
}

TEST_F(PlanFiles, TheActiveMatrixFileIsOverwrittenInPlace) {
    std::vector<uint8_t> old(200, 0xEE);
    test::write_bytes(home() / "VX.MTC", old);
    generate_small_master();
    const std::vector<uint8_t> now = bytes(home() / "VX.MTC");
    ASSERT_EQ(now.size(), 200u);
    EXPECT_EQ(std::vector<uint8_t>(now.begin() + 60, now.end()), std::vector<uint8_t>(old.begin() + 60, old.end()));
}

TEST_F(PlanFiles, TheOutputDataFileWithAnObjectiveRow) {
    generate_small_master();
    EXPECT_EQ(home_file("VX.DTA"), crlf({"5,3,2",
                                         "3,2,2,8",
                                         "3,3,10,10",
                                         "4,1,5,1E+38",
                                         "4,2,0,7",
                                         "0,1,0,4",
                                         "0,2,0,-3",
                                         END_LINE}));
}

TEST_F(PlanFiles, TheOutputDataFileWithoutAnObjectiveRowHasNoEndLine) {
    generate_small_master(false);
    ASSERT_EQ(run.objective_row, 0);
    close_all_files();  // at the end of the run
    EXPECT_EQ(home_file("VX.DTA"), crlf({"5,3,2", "3,2,2,8", "3,3,10,10", "4,1,5,1E+38", "4,2,0,7"}));
}

TEST_F(PlanFiles, LowAndHighLimitOfFiveFixTheColumn) {
    set_model({{OBJECTIVE, "cap"}, {"#1"}});
    write_data("1,6,1,3,\"cap\",1,0,1\r\n1,6,0,3,\"cap\",2,0,1\r\n1,4,1,3,0,5\r\n1,4,1,4,0,5\r\n");
    ASSERT_EQ(generate(), "");
    EXPECT_EQ(test::read_file(data_dir() / "P0007-01.ML"),
              crlf({"2,1,1", "\" min: COST  \",2,0,0", "\"cap\",3,1,1", "\"#1\"", "1,3,5,5", END_LINE}));
    EXPECT_NE(home_file("VX.DTA").find("\r\n4,1,5,5\r\n"), std::string::npos);
}

// A one-element row is out of the optimization only when both its limits
// are 0; read literally (the upper limit alone), a range of -5 and 0 would
// be dropped.
TEST_F(PlanFiles, ASingleEntryRowWithARightHandSideStays) {
    const struct {
        const char* meaning;
        const char* records;
        int16_t type;
    } cases[] = {
        {"no right-hand side", "1,6,1,3,\"cap\",1,0,2\r\n", 0},
        {"a range of -5 and 0", "1,6,1,6,\"cap\",1,0,2\r\n1,6,0,6,\"cap\",2,-5,0\r\n", 6},
        {"limits 3 and 3", "1,6,1,3,\"cap\",1,0,2\r\n1,6,0,3,\"cap\",2,0,3\r\n", 3},
        {"limits -3 and -3", "1,6,1,3,\"cap\",1,0,2\r\n1,6,0,3,\"cap\",1,0,3\r\n", 3},
    };
    for (const auto& c : cases) {
        set_model({{OBJECTIVE, "cap"}, {"#1"}});
        write_data(c.records);
        ASSERT_EQ(generate(), "") << c.meaning;
        EXPECT_EQ(row_type(2), c.type) << c.meaning;
        EXPECT_EQ(gen.report_row_count, c.type == 0 ? 1 : 2) << c.meaning;
        // In VX.MTC the row's header comes first (the objective row has no element).
        const std::vector<uint8_t> mtc = bytes(home() / "VX.MTC");
        ASSERT_GE(mtc.size(), 6u);
        EXPECT_EQ(mtc[0], c.type == 0 ? 0x0F : 0x02) << c.meaning;  // 9999 = 270Fh, or row 2
    }
}

TEST_F(PlanFiles, TheObjectiveRowWithOneElementKeepsItsType) {
    set_model({{OBJECTIVE, "cap"}, {"#1", "#2"}});
    write_data("1,4,1,1,0,4\r\n1,6,1,3,\"cap\",1,0,1\r\n1,6,2,3,\"cap\",1,0,1\r\n");
    ASSERT_EQ(generate(), "");
    EXPECT_EQ(row_type(1), 2);
}

// --- scenarios ---------------------------------------------------------------

TEST_F(PlanFiles, AScenarioAddsItsNewRowAndColumnAfterTheMasterPlans) {
    generate_master_3_by_4();
    set_model({{"cap", "aaa", OBJECTIVE, "lab"}, {"#77", "#4", "#3", "#2", "#1"}}, 2);
    write_data(
        "1,6,77,3,\"aaa\",1,0,1\r\n1,6,1,3,\"aaa\",1,0,1\r\n1,6,0,3,\"aaa\",2,0,5\r\n"
        "1,4,77,4,0,6\r\n1,4,1,1,0,5\r\n");
    ASSERT_EQ(generate(), "");
    EXPECT_EQ(home_file("VX.LST"),
              crlf({"4,5", "\" min: COST  \"", "\"aaa\"", "\"cap\"", "\"lab\"", "\"#1\"", "\"#2\"", "\"#3\"", "\"#4\"",
                    "\"#77\"", END_LINE}));
    EXPECT_EQ(home_file("P0007-02.ML"), crlf({"4,5,5",
                                              "\" min: COST  \",2,0,0",
                                              "\"cap\",3,10,10",
                                              "\"lab\",5,4,4",
                                              "\"aaa\",3,5,5",
                                              "\"#1\"", "\"#2\"", "\"#3\"", "\"#4\"", "\"#77\"",
                                              "4,2,0,9",
                                              "5,2,0,6",
                                              END_LINE}));
    EXPECT_EQ(run.master_row_count, 3);
    EXPECT_EQ(run.master_col_count, 4);
    EXPECT_EQ(run.basis_base, 9);
    // The master plan's files were only read.
    EXPECT_TRUE(test::exists(data_dir() / "P0007-01.ML"));
    EXPECT_FALSE(test::exists(home() / "P0007-01.ML"));
    reopen_store();
    EXPECT_EQ(element(1, 1), 5.0);  // the scenario's price over the master's
    EXPECT_EQ(element(1, 4), 4.0);  // the master's
    EXPECT_EQ(element(2, 2), 1.0);  // cap, #2 from the master's matrix
    EXPECT_EQ(element(4, 5), 1.0);  // aaa, #77
    matrix_close();
    // The column the master lacks gets its warning in the report.
    EXPECT_NE(home_file("VX.SC4").find("resource no: #77 was not previously defined in MASTER PLAN"),
              std::string::npos);
}

// Read literally, the search of a range misses its last name, and a merge
// appends the master's #3 again as a new column.
TEST_F(PlanFiles, AMergeFindsEveryMasterColumn) {
    set_model({{OBJECTIVE, "cap"}, {"#1", "#2", "#3"}});
    write_data("1,6,1,3,\"cap\",1,0,1\r\n1,6,2,3,\"cap\",1,0,1\r\n1,6,3,3,\"cap\",1,0,1\r\n");
    ASSERT_EQ(generate(), "");
    set_model({{OBJECTIVE, "cap"}, {"#1", "#2", "#3", "#4", "#5"}}, 2);
    write_data("1,4,3,4,0,8\r\n1,6,3,3,\"cap\",1,0,6\r\n1,6,5,3,\"cap\",1,0,2\r\n");
    ASSERT_EQ(generate(), "");
    ASSERT_EQ(run.col_count, 5);
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(column_name(j), "#" + std::to_string(j));
    EXPECT_EQ(column_type(3), 2);
    EXPECT_EQ(column_upper(3), 8);
    reopen_store();
    EXPECT_EQ(element(2, 3), 6.0);
    EXPECT_EQ(element(2, 5), 2.0);
    matrix_close();
}

TEST_F(PlanFiles, AScenarioWithoutItsMasterPlanIsNotYetOptimized) {
    const struct {
        const char* meaning;
        bool list, list_empty, matrix;
    } cases[] = {
        {"no master plan at all", false, false, false},
        {"an empty master list", true, true, false},
        {"a list without its matrix file", true, false, false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(data_dir());
        std::filesystem::create_directories(data_dir());
        if (c.list) test::write_file(data_dir() / "P0007-01.ML", c.list_empty ? "" : crlf({"1,1,0", "\"cap\",0,0,0", "\"#1\"", END_LINE}));
        set_model({{"cap"}, {"#1"}}, 2);
        write_data("");
        EXPECT_EQ(generate(), MESSAGE_NOT_OPTIMIZED) << c.meaning;
        EXPECT_FALSE(test::exists(home() / "P0007-02.ML")) << c.meaning;
    }
}

TEST_F(PlanFiles, AMasterMatrixElementOfInfinityLoadsAsZero) {
    test::write_file(data_dir() / "P0007-01.ML", crlf({"1,2,0", "\"cap\",3,1,1", "\"#1\"", "\"#2\"", END_LINE}));
    test::write_bytes(data_dir() / "P0007-01.MT",
                      records({words_record(1, 2, 0), element_record(1, INFINITY_S), element_record(2, TWO_S),
                               words_record(9999, 0, 0)}));
    set_model({{"cap"}, {"#1", "#2"}}, 2);
    write_data("");
    ASSERT_EQ(generate(), "");
    reopen_store();
    EXPECT_EQ(element(1, 1), 0.0);
    EXPECT_EQ(element(1, 2), 2.0);
    matrix_close();
}

TEST_F(PlanFiles, AMasterMatrixFileThatDoesNotHoldTogetherIsRefused) {
    const struct {
        const char* meaning;
        std::vector<uint8_t> mt;
    } cases[] = {
        {"no end record", records({words_record(1, 1, 0), element_record(1, TWO_S)})},
        {"more elements than records", records({words_record(1, 3, 0), element_record(1, TWO_S)})},
        {"a row beyond the master's", records({words_record(2, 1, 0), element_record(1, TWO_S), words_record(9999, 0, 0)})},
        {"a column beyond the master's", records({words_record(1, 1, 0), element_record(3, TWO_S), words_record(9999, 0, 0)})},
    };
    for (const auto& c : cases) {
        test::write_file(data_dir() / "P0007-01.ML", crlf({"1,2,0", "\"cap\",3,1,1", "\"#1\"", "\"#2\"", END_LINE}));
        test::write_bytes(data_dir() / "P0007-01.MT", c.mt);
        set_model({{"cap"}, {"#1", "#2"}}, 2);
        write_data("");
        EXPECT_EQ(generate(), MESSAGE_NOT_OPTIMIZED) << c.meaning;
    }
}

// A master plan list of `rows` rows r1001.. and `cols` columns c1001.., an
// empty matrix file.
void write_master(const std::filesystem::path& dir, int rows, int cols) {
    std::string ml = std::to_string(rows) + "," + std::to_string(cols) + ",0\r\n";
    for (int i = 1; i <= rows; ++i) ml += "\"r" + std::to_string(1000 + i) + "\",3,1,1\r\n";
    for (int j = 1; j <= cols; ++j) ml += "\"c" + std::to_string(1000 + j) + "\"\r\n";
    test::write_file(dir / "P0007-01.ML", ml + "\x1A\r\n");
    test::write_bytes(dir / "P0007-01.MT", words_record(9999, 0, 0));
}

TEST_F(PlanFiles, RowsAndColumnsTogetherFitInTheEightHundredNames) {
    const struct {
        const char* meaning;
        int master_rows, master_cols;
        std::vector<std::string> rows, cols;
        bool overflow;
    } cases[] = {
        {"399 + 400 and one new row: 800 names", 399, 400, {"new"}, {"c1001"}, false},
        // Read literally (the check against the scenario's own column count,
        // the master's columns loaded without one), this would pass and the
        // new row would take the name slot of column 400.
        {"400 + 400 and one new row", 400, 400, {"new"}, {"c1001"}, true},
        {"400 + 399 and one new column: 800 names", 400, 399, {"r1001"}, {"new"}, false},
        {"400 + 399 and two new columns", 400, 399, {"r1001"}, {"new", "new2"}, true},
        {"a new row when the scenario's own columns fill the table", 1, 1, {"new"}, std::vector<std::string>(799, "c1001"), true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(data_dir());
        std::filesystem::create_directories(data_dir());
        std::filesystem::remove(home() / "VX.MAT");
        std::filesystem::remove(home() / "VX.SC4");
        std::filesystem::remove(home() / "P0007-02.ML");
        std::filesystem::remove(home() / "P0007-02.MT");
        write_master(data_dir(), c.master_rows, c.master_cols);
        set_model({c.rows, c.cols}, 2);
        run.service_capacity = 1000;
        write_data("");
        const std::string message = generate();
        if (c.overflow) {
            EXPECT_EQ(message, MESSAGE_NAMES_OVERFLOW) << c.meaning;
            // Nothing of this run beyond the name list, and no store.
            EXPECT_FALSE(test::exists(home() / "VX.MAT")) << c.meaning;
            EXPECT_FALSE(test::exists(home() / "VX.SC4")) << c.meaning;
            EXPECT_FALSE(test::exists(home() / "P0007-02.ML")) << c.meaning;
            EXPECT_FALSE(test::exists(home() / "P0007-02.MT")) << c.meaning;
        } else {
            EXPECT_EQ(message, "") << c.meaning;
            EXPECT_EQ(run.row_count + run.col_count, 800) << c.meaning;
            EXPECT_EQ(row_name(run.row_count), c.rows.back() == "r1001" ? "r1400" : "new") << c.meaning;
            EXPECT_EQ(column_name(run.col_count), c.cols.back() == "c1001" ? "c1400" : "new") << c.meaning;
        }
    }
}

TEST_F(PlanFiles, CountsOnEntryThatTheNameTableCannotHoldAreRefused) {
    set_model({std::vector<std::string>(401, "r"), std::vector<std::string>(400, "c")});
    write_data("");
    EXPECT_EQ(generate(), MESSAGE_NAMES_OVERFLOW);
    set_model({{"cap"}, {"#1"}});
    run.row_count = -1;
    EXPECT_EQ(generate(), MESSAGE_MALFORMED);
    set_model({{"cap"}, {"#1"}});
    run.name_top = 0;  // a record the dispatcher never set up
    EXPECT_EQ(generate(), MESSAGE_MALFORMED);
}

// The master plan's pair is replaced only as a whole. Read literally, a
// run stopped between writing the list (step 19) and the matrix (step 20)
// leaves the new list with the old matrix, which the next scenario loads.
TEST_F(PlanFiles, ARunStoppedBetweenTheTwoMasterFilesLeavesThePreviousMasterPlanWhole) {
    generate_master_3_by_4();
    const std::string old_list = test::read_file(data_dir() / "P0007-01.ML");
    const std::vector<uint8_t> old_matrix = bytes(data_dir() / "P0007-01.MT");

    // A new master plan with another row, stopped after its list file.
    set_model({{"aaa", "lab", OBJECTIVE, "cap"}, {"#4", "#3", "#2", "#1"}});
    write_data("1,6,1,3,\"aaa\",1,0,1\r\n1,6,2,3,\"aaa\",1,0,1\r\n");
    run_generator_steps("set_run_flags", "write_plan");
    end_run();
    EXPECT_EQ(test::read_file(data_dir() / "P0007-01.ML"), old_list);
    EXPECT_EQ(bytes(data_dir() / "P0007-01.MT"), old_matrix);

    // A disk that fills while the new matrix file is written changes nothing either.
    ::setenv("VX_FAULT", "write:1+:61:.MT$", 1);
    reset_file_faults();
    set_model({{"aaa", "lab", OBJECTIVE, "cap"}, {"#4", "#3", "#2", "#1"}});
    write_data("1,6,1,3,\"aaa\",1,0,1\r\n1,6,2,3,\"aaa\",1,0,1\r\n");
    EXPECT_EQ(test::error_number_of([&] { generate(); }), 61);
    ::unsetenv("VX_FAULT");
    reset_file_faults();
    end_run();
    EXPECT_EQ(test::read_file(data_dir() / "P0007-01.ML"), old_list);
    EXPECT_EQ(bytes(data_dir() / "P0007-01.MT"), old_matrix);

    // The next scenario loads the previous master plan whole.
    set_model({{"lab", OBJECTIVE, "cap"}, {"#4", "#3", "#2", "#1"}}, 2);
    write_data("");
    ASSERT_EQ(generate(), "");
    EXPECT_EQ(run.master_row_count, 3);
    EXPECT_EQ(row_name(2), "cap");
    reopen_store();
    EXPECT_EQ(element(2, 1), 1.0);  // cap, #1 of the previous master plan
    EXPECT_EQ(element(3, 3), 1.0);  // lab, #3
    matrix_close();
}

}  // namespace
}  // namespace vx
