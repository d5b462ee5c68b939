// VX-GEN end to end: started headless through a hand-off in a temporary
// installation, as the session program starts it, with the scenario's names
// in the run record and its records in VX.DTA. The optimizer's place is
// taken by prog_gen_receiver, copied into the installation as VX-OPT; in
// place of VX-STR and VX-UTL, prog_hand_over_recorder prints the codes they
// received. What a
// run leaves is read from the files, from the store (opened again here, as
// the optimizer opens it) and from the saved screens (`vx screens`).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/handoff.h"
#include "common/runstate.h"
#include "matrix/matrix.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

const std::string OBJECTIVE = " min: COST  ";

class GeneratorEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = test::make_temp_dir("gen-e2e");
        installed_ = test::install(dir_, {}, &install_output_);
        if (installed_) {
            test::put_program(dir_, "prog_gen_receiver", "VX-OPT");
            // The session and utility programs only record the hand-over, so
            // that the screens stay as the generator left them.
            test::put_hand_over_recorders(dir_);
        }
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    void SetUp() override {
        ASSERT_TRUE(installed_) << install_output_;
        // Nothing of an earlier test's runs.
        for (const char* name : {"VX.DTA", "VX.MAT", "VX.MTC", "VX.SC4", "VX.LST", "P0007-02.ML", "P0007-02.MT"})
            fs::remove(drive() / name);
        for (const char* name : {"P0007-01.ML", "P0007-01.MT", "P0007-01.ML$", "P0007-01.MT$"})
            fs::remove(drive() / "VXDATA" / name);
    }

    static fs::path drive() { return dir_ / "C"; }

    // The run record as the session program leaves it for scenario
    // `scenario` of plan 7.
    static RunState session_state(const std::vector<std::string>& rows, const std::vector<std::string>& columns,
                                  int16_t scenario = 1, int16_t session_mode = 1) {
        RunState s;
        test::set_plan7_session_fields(s);
        s.fast_row_ops = 1;
        s.plan_db_file = "P0007.DBS";
        s.scenario_number = scenario;
        s.master_plan_name = "P0007-01";
        s.scenario_name = "P0007-0" + std::to_string(scenario);
        s.session_mode = session_mode;
        s.objective_label = OBJECTIVE;
        s.objective_mode = 1;
        s.option_bits = 4;
        s.time_per_cell = 0.0001f;
        s.row_count = static_cast<int16_t>(rows.size());
        s.col_count = static_cast<int16_t>(columns.size());
        for (size_t i = 0; i < rows.size(); ++i) s.name_table[800 - i] = rows[i];
        for (size_t j = 0; j < columns.size(); ++j) s.name_table[j + 1] = columns[j];
        return s;
    }

    // Starts VX-GEN with the record and VX.DTA, through a hand-off file.
    static test::ChildResult generate(const RunState& state, const std::string& data, const std::string& fault = {},
                                      const std::string& keys = {}) {
        test::write_file(drive() / "VX.DTA", data);
        test::write_bytes(drive() / "VX.HND", encode_run_state(state));
        test::Environment env;
        if (!fault.empty()) env.push_back({"VX_FAULT", fault});
        return test::start_with_handoff(dir_, "VX-GEN", keys, env);
    }

    static std::string screens_text() { return test::screens(dir_).out; }

    // The value of `name=` in the receiver's line.
    static std::string field(const std::string& out, const std::string& name) { return test::output_field(out, name); }

    static fs::path dir_;
    static bool installed_;
    static std::string install_output_;
};

fs::path GeneratorEndToEnd::dir_;
bool GeneratorEndToEnd::installed_ = false;
std::string GeneratorEndToEnd::install_output_;

// The elements of the store that a run left, row by row, as the optimizer
// opens it (last row m + 1, last column col_capacity, threshold 1E-30).
std::map<std::pair<int, int>, double> store_elements(const fs::path& drive, int rows, int col_capacity) {
    ::setenv("VX_DRIVE_C", drive.c_str(), 1);
    int16_t status = 0;
    const int16_t last_row = static_cast<int16_t>(rows + 1), last_col = static_cast<int16_t>(col_capacity);
    matrix_open(2, "C:\\VX.MAT", 1E-30, last_row, last_col, status);
    std::map<std::pair<int, int>, double> out;
    if (status != 0) return out;
    for (int16_t r = 0; r <= last_row; ++r)
        for (const auto [col, value] : matrix_row_entries(r)) out[{r, col}] = value;
    matrix_close();
    return out;
}

TEST_F(GeneratorEndToEnd, ASessionRunWritesTheStoreAndHandsOverToTheOptimizer) {
    const RunState state =
        session_state({"cap", OBJECTIVE, "demand#3", "lab"}, {"#5", "#3", "#2", "#1"});
    // Rows after the sort: 1 the objective, 2 cap, 3 demand#3, 4 lab; columns #1 #2 #3 #5.
    const test::ChildResult r = generate(state,
                                         "1,4,1,1,0,4\r\n1,4,2,2,0,1.5\r\n1,4,3,1,0,1\r\n"
                                         "1,6,1,3,\"cap\",1,0,2\r\n1,6,2,3,\"cap\",1,0,-2.5\r\n"
                                         "1,6,0,3,\"cap\",2,0,10\r\n"
                                         "1,5,3,1,5,1,2\r\n"  // demand#3: fed by #3, drawn by #5
                                         "1,6,2,5,\"lab\",1,0,1\r\n1,6,5,5,\"lab\",1,0,3\r\n"
                                         "1,6,0,5,\"lab\",2,0,4\r\n"
                                         "1,4,5,4,0,9\r\n");
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    ASSERT_NE(r.out.find("VX-OPT: "), std::string::npos) << r.out << r.err;
    EXPECT_EQ(field(r.out, "row_count"), "4");
    EXPECT_EQ(field(r.out, "col_count"), "4");
    EXPECT_EQ(field(r.out, "objective_row"), "1");
    EXPECT_EQ(field(r.out, "option_bits"), "36");  // 4 kept, 32 for demand#3
    EXPECT_EQ(field(r.out, "col_capacity"), "10");  // 4 + 0 + 4 + 2
    EXPECT_EQ(field(r.out, "basis_base"), "8");
    EXPECT_EQ(field(r.out, "master_third_count"), "4");
    EXPECT_EQ(field(r.out, "epsilon"), "1.192093e-07");
    EXPECT_EQ(field(r.out, "screen_line4"), "1");
    EXPECT_EQ(field(r.out, "work_file"), "C:\\VX.SC4");
    EXPECT_NE(r.out.find("ROW: 1 \" min: COST  \" type=2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("COLUMN: 4 \"#5\" type=2 bounds=0,9"), std::string::npos) << r.out;

    // The store holds exactly the elements the records made, with the price
    // of #3 moved by demand#3 onto #5 (2 x 1 + 0).
    // (The price of #3, moved away, stays as an entry of 0, which the walk steps over.)
    const std::map<std::pair<int, int>, double> expected = {
        {{1, 1}, 4}, {{1, 2}, -1.5}, {{1, 4}, 2},  // objective after the price transfer
        {{2, 1}, 2}, {{2, 2}, -2.5},               // cap
        {{3, 3}, 1}, {{3, 4}, -2},                 // demand#3
        {{4, 2}, 1}, {{4, 4}, 3},                  // lab
    };
    EXPECT_EQ(store_elements(drive(), 4, 10), expected);

    // The output records carry the prices before the transfer.
    const std::string dta = test::read_file(drive() / "VX.DTA");
    EXPECT_NE(dta.find("\r\n0,3,0,1\r\n\x1A\r\n"), std::string::npos) << dta;
    EXPECT_TRUE(test::exists(drive() / "VX.MTC"));
    EXPECT_TRUE(test::exists(drive() / "VXDATA" / "P0007-01.ML"));
    EXPECT_TRUE(test::exists(drive() / "VXDATA" / "P0007-01.MT"));
    EXPECT_FALSE(test::exists(drive() / "VX.LST"));  // scenario 1 writes none
    EXPECT_FALSE(test::exists(drive() / "VX.HND"));  // taken over by VX-OPT

    // Screen 4 shows the report.
    const std::string screen4 = test::screen_block(screens_text(), 4);
    EXPECT_NE(screen4.find("C:\\VX.SC4"), std::string::npos) << screen4;
    EXPECT_NE(screen4.find("LP.Report.   for Scenario: 1   Matrix TABLEAU List"), std::string::npos) << screen4;
    EXPECT_NE(screen4.find("view:0001"), std::string::npos) << screen4;
    const std::string screen1 = test::screen_block(screens_text(), 1);
    EXPECT_NE(screen1.find("TABLEAU-GEN. PASS 2"), std::string::npos) << screen1;
    EXPECT_NE(screen1.find("(Creating  NEW matrix)"), std::string::npos) << screen1;
    EXPECT_NE(screen1.find("equations:   4  variables:   4"), std::string::npos) << screen1;
}

TEST_F(GeneratorEndToEnd, FromTheUtilityMenuTheReportIsWrittenAndVxUtlTakesOver) {
    RunState state = session_state({OBJECTIVE, "cap"}, {"#1", "#2"}, 1, 0);
    state.option_bits = 0;
    const test::ChildResult r =
        generate(state, "1,4,1,1,0,4\r\n1,6,1,3,\"cap\",1,0,1\r\n1,6,2,3,\"cap\",1,0,1\r\n");
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "VX-UTL: handoff_code=0 handoff_arg=0 return_flag=0 session_mode=0\n") << r.err;
    const std::string report = test::read_file(drive() / "VX.SC4");
    EXPECT_NE(report.find("M A T R I X   (T A B L E A U)"), std::string::npos);
    EXPECT_TRUE(report.ends_with("\x0C\r\n\x1A\r\n"));
}

TEST_F(GeneratorEndToEnd, AScenarioAddsARowAndColumnSeventySevenToItsMasterPlan) {
    const std::string master_data =
        "1,4,1,1,0,1\r\n1,4,4,1,0,4\r\n"
        "1,6,1,3,\"cap\",1,0,1\r\n1,6,2,3,\"cap\",1,0,1\r\n1,6,0,3,\"cap\",2,0,10\r\n"
        "1,6,3,5,\"lab\",1,0,1\r\n1,6,4,5,\"lab\",1,0,1\r\n1,6,0,5,\"lab\",2,0,4\r\n";
    test::ChildResult r = generate(session_state({"lab", OBJECTIVE, "cap"}, {"#4", "#3", "#2", "#1"}), master_data);
    ASSERT_NE(r.out.find("VX-OPT: "), std::string::npos) << r.out << r.err;

    r = generate(session_state({"lab", "aaa", OBJECTIVE, "cap"}, {"#77", "#4", "#3", "#2", "#1"}, 2),
                 "1,6,77,3,\"aaa\",1,0,1\r\n1,6,1,3,\"aaa\",1,0,1\r\n1,6,0,3,\"aaa\",2,0,5\r\n");
    ASSERT_NE(r.out.find("VX-OPT: "), std::string::npos) << r.out << r.err;
    EXPECT_EQ(field(r.out, "row_count"), "4");
    EXPECT_EQ(field(r.out, "col_count"), "5");
    EXPECT_EQ(field(r.out, "master_row_count"), "3");
    EXPECT_EQ(field(r.out, "master_col_count"), "4");
    EXPECT_NE(r.out.find("ROW: 4 \"aaa\" type=3 limits=5,5"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("COLUMN: 5 \"#77\" type=0 bounds=0,1e+38"), std::string::npos) << r.out;
    EXPECT_EQ(test::read_file(drive() / "P0007-02.ML"),
              "4,5,0\r\n\" min: COST  \",2,0,0\r\n\"cap\",3,10,10\r\n\"lab\",5,4,4\r\n\"aaa\",3,5,5\r\n"
              "\"#1\"\r\n\"#2\"\r\n\"#3\"\r\n\"#4\"\r\n\"#77\"\r\n\x1A\r\n");
    EXPECT_TRUE(test::exists(drive() / "P0007-02.MT"));
    EXPECT_TRUE(test::exists(drive() / "VX.LST"));
    const std::map<std::pair<int, int>, double> stored = store_elements(drive(), 4, std::stoi(field(r.out, "col_capacity")));
    EXPECT_EQ(stored.at({4, 5}), 1.0);  // aaa, #77
    EXPECT_EQ(stored.at({2, 2}), 1.0);  // cap, #2 from the master's matrix
    EXPECT_EQ(stored.at({3, 3}), 1.0);  // lab, #3
}

TEST_F(GeneratorEndToEnd, AScenarioWithoutItsMasterPlanAbortsAfterPassTwo) {
    const test::ChildResult r = generate(session_state({OBJECTIVE, "cap"}, {"#1"}, 2), "1,6,1,3,\"cap\",1,0,1\r\n");
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "VX-STR: handoff_code=0 handoff_arg=0 return_flag=99 session_mode=1\n") << r.err;
    const std::string shown = screens_text();
    const std::string screen1 = test::screen_block(shown, 1);
    EXPECT_NE(screen1.find("TABLEAU-GEN. PASS 2"), std::string::npos) << screen1;
    EXPECT_EQ(screen1.find("(Updating master PLAN)"), std::string::npos) << screen1;
    EXPECT_NE(shown.find("ERROR, Equation SETUP, master PLAN not yet OPTIMIZED!"), std::string::npos) << shown;
    EXPECT_FALSE(test::exists(drive() / "VX.MAT"));
    EXPECT_FALSE(test::exists(drive() / "P0007-02.ML"));
}

TEST_F(GeneratorEndToEnd, AnAbortAfterTheStoreIsOpenClosesIt) {
    const test::ChildResult r =
        generate(session_state({OBJECTIVE, "cap"}, {"#1"}), "1,6,1,3,\"cap\",1,0,1\r\n1,6,1,3,\"nosuch\",1,0,1\r\n");
    EXPECT_EQ(r.out, "VX-STR: handoff_code=0 handoff_arg=0 return_flag=99 session_mode=1\n") << r.err;
    EXPECT_NE(screens_text().find("ERROR (internal EQUATION is malformed), verify data!"), std::string::npos);
    // Closed: the header and the row table are written (R = 4 rows, C = 6 columns, one entry).
    const std::vector<uint8_t> mat = test::read_bytes(drive() / "VX.MAT");
    ASSERT_GE(mat.size(), 8u);
    EXPECT_EQ(mat[2], 4);
    EXPECT_EQ(mat[4], 6);
    EXPECT_EQ(mat[6], 1);
    EXPECT_FALSE(test::exists(drive() / "VX.DTA"));
}

TEST_F(GeneratorEndToEnd, AnEntryBeyondTheStoresBoundEndsTheRunWithTheMatrixOverflow) {
    // 200 x 200 elements fit the service's 64,000 cells but not the store's 32767 entries.
    std::vector<std::string> rows, columns;
    std::string data;
    for (int k = 1; k <= 200; ++k) {
        rows.push_back("r" + std::to_string(1000 + k));
        columns.push_back("#" + std::to_string(k));
    }
    for (const std::string& row : rows) {
        for (int j = 1; j <= 200; ++j) data += "1,6," + std::to_string(j) + ",3,\"" + row + "\",1,0,1\r\n";
    }
    const test::ChildResult r = generate(session_state(rows, columns), data);
    EXPECT_EQ(r.out, "VX-STR: handoff_code=0 handoff_arg=0 return_flag=99 session_mode=1\n") << r.err;
    EXPECT_NE(screens_text().find("PROBLEM too LARGE! space for MATRIX overflowed"), std::string::npos);
    // The store was closed on the way out, full.
    const std::vector<uint8_t> mat = test::read_bytes(drive() / "VX.MAT");
    ASSERT_GE(mat.size(), 8u);
    EXPECT_EQ(mat[6] | (mat[7] << 8), 32767);
    EXPECT_FALSE(test::exists(drive() / "VXDATA" / "P0007-01.ML"));
}

TEST_F(GeneratorEndToEnd, TheOperatorAbortsWithF10) {
    const test::ChildResult r =
        generate(session_state({OBJECTIVE, "cap"}, {"#1"}), "1,6,1,3,\"cap\",1,0,1\r\n", {}, "F10");
    EXPECT_EQ(r.out, "VX-STR: handoff_code=0 handoff_arg=0 return_flag=99 session_mode=1\n") << r.err;
    EXPECT_NE(screens_text().find("Operator Request to ABORT has been detected"), std::string::npos);
}

TEST_F(GeneratorEndToEnd, AMasterPlanRunStoppedBetweenItsTwoFilesLeavesThePreviousOneWhole) {
    const std::string master_data =
        "1,6,1,3,\"cap\",1,0,1\r\n1,6,2,3,\"cap\",1,0,3\r\n1,6,0,3,\"cap\",2,0,10\r\n";
    test::ChildResult r = generate(session_state({OBJECTIVE, "cap"}, {"#1", "#2"}), master_data);
    ASSERT_NE(r.out.find("VX-OPT: "), std::string::npos) << r.out << r.err;
    const std::string old_list = test::read_file(drive() / "VXDATA" / "P0007-01.ML");
    const std::vector<uint8_t> old_matrix = test::read_bytes(drive() / "VXDATA" / "P0007-01.MT");

    // Regenerated with another row; the disk fills when the new matrix file is written.
    r = generate(session_state({OBJECTIVE, "cap", "bal"}, {"#1", "#2"}),
                 "1,6,1,3,\"bal\",1,0,7\r\n1,6,2,3,\"bal\",1,0,7\r\n", "VX-GEN/write:1+:61:.MT$");
    EXPECT_EQ(r.out, "VX-STR: handoff_code=0 handoff_arg=0 return_flag=99 session_mode=1\n") << r.err;
    EXPECT_NE(screens_text().find("SYSTEM ERROR has been detected, ERR:= 61"), std::string::npos);
    // The error trap's way out closed the store: header and row table written
    // (R = 3 rows + 2, N = the two elements of bal).
    const std::vector<uint8_t> mat = test::read_bytes(drive() / "VX.MAT");
    ASSERT_GE(mat.size(), 8u);
    EXPECT_EQ(mat[2], 5);
    EXPECT_EQ(mat[6], 2);
    EXPECT_EQ(test::read_file(drive() / "VXDATA" / "P0007-01.ML"), old_list);
    EXPECT_EQ(test::read_bytes(drive() / "VXDATA" / "P0007-01.MT"), old_matrix);

    // The next scenario loads the previous master plan whole.
    r = generate(session_state({OBJECTIVE, "cap"}, {"#1", "#2"}, 2), "");
    ASSERT_NE(r.out.find("VX-OPT: "), std::string::npos) << r.out << r.err;
    EXPECT_EQ(field(r.out, "master_row_count"), "2");
    const std::map<std::pair<int, int>, double> stored = store_elements(drive(), 2, std::stoi(field(r.out, "col_capacity")));
    EXPECT_EQ(stored.at({2, 1}), 1.0);
    EXPECT_EQ(stored.at({2, 2}), 3.0);
}

// Two right-hand sides of 1E+38 on one row sum beyond what a single holds:
// the record is the overflow (run-time error 6), no plan file is written,
// and the abort box hands over as after every abort; the master plan of the
// run before stays whole, and the next scenario starts from it.
TEST_F(GeneratorEndToEnd, ARightHandSideSummedBeyondTheSinglesRangeIsTheOverflowOfItsRecord) {
    const std::string master_data =
        "1,6,1,3,\"cap\",1,0,1\r\n1,6,2,3,\"cap\",1,0,3\r\n1,6,0,3,\"cap\",2,0,10\r\n";
    test::ChildResult r = generate(session_state({OBJECTIVE, "cap"}, {"#1", "#2"}), master_data);
    ASSERT_NE(r.out.find("VX-OPT: "), std::string::npos) << r.out << r.err;
    const std::string old_list = test::read_file(drive() / "VXDATA" / "P0007-01.ML");
    const std::vector<uint8_t> old_matrix = test::read_bytes(drive() / "VXDATA" / "P0007-01.MT");

    r = generate(session_state({OBJECTIVE, "cap"}, {"#1", "#2"}),
                 "1,6,1,3,\"cap\",1,0,1\r\n1,6,0,3,\"cap\",2,0,1E+38\r\n1,6,0,3,\"cap\",2,0,1E+38\r\n");
    EXPECT_EQ(r.out, "VX-STR: handoff_code=0 handoff_arg=0 return_flag=99 session_mode=1\n") << r.err;
    EXPECT_NE(screens_text().find("SYSTEM ERROR has been detected, ERR:= 6"), std::string::npos) << screens_text();
    EXPECT_EQ(test::read_file(drive() / "VXDATA" / "P0007-01.ML"), old_list);
    EXPECT_EQ(test::read_bytes(drive() / "VXDATA" / "P0007-01.MT"), old_matrix);
    EXPECT_FALSE(test::exists(drive() / "VXDATA" / "P0007-01.ML$"));
    EXPECT_FALSE(test::exists(drive() / "VXDATA" / "P0007-01.MT$"));

    r = generate(session_state({OBJECTIVE, "cap"}, {"#1", "#2"}, 2), "");
    ASSERT_NE(r.out.find("VX-OPT: "), std::string::npos) << r.out << r.err;
    EXPECT_EQ(field(r.out, "master_row_count"), "2");
}

TEST_F(GeneratorEndToEnd, StartedByHandItEndsAtOnce) {
    test::write_file(drive() / "VX.DTA", "1,6,1,3,\"cap\",1,0,1\r\n");
    test::Child child;
    child.program = test::bin_path("VX-GEN");
    child.env = {{"VX_DRIVE_C", drive().string()}};
    child.unset = {"VX_HANDOFF"};
    child.cwd = dir_;
    const test::ChildResult r = test::run_child(child);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(test::exists(drive() / "VX.DTA"));
    EXPECT_FALSE(test::exists(drive() / "VX.MAT"));
}

}  // namespace
}  // namespace vx
