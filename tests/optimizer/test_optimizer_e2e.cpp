// VX-OPT end to end: the real program started headless in a temporary
// installation through a hand-off, with scripted keys. The program after it
// is prog_opt_recorder, copied into the installation as VX-PS4, which prints
// what the optimizer handed over; VX-STR and VX-UTL are
// prog_hand_over_recorder. The tableau comes either from the test (written as
// the generator leaves it) or from VX-GEN itself, fed with an imported model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/handoff.h"
#include "common/runstate.h"
#include "models/mps_reader.h"
#include "models/plan_import.h"
#include "optimizer/texts.h"
#include "tests/optimizer/lp_model.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// One temporary installation serves the whole suite: SetUpTestSuite builds it, SetUp clears the
// run's files from drive C before each test, and TearDownTestSuite removes it. The global `run` is
// the state shared with the programs: a test fills it, start writes it out as the hand-off record,
// and the results come back as printed text, screens and files on the drive. The helpers are
// static and public because generate_and_optimize, a free function, calls drive and start as well.
class OptimizerEndToEnd : public ::testing::Test {
public:
    // The outcome of the installation is only stored here; SetUp reports it. dir_ is set first, so
    // TearDownTestSuite has a directory to remove even when the installation failed, and the
    // recorders are copied in only after it succeeded.
    static void SetUpTestSuite() {
        dir_ = test::make_temp_dir("opt-e2e");
        installed_ = test::install(dir_, {}, &install_output_);
        if (installed_) {
            test::put_program(dir_, "prog_opt_recorder", "VX-PS4");
            test::put_hand_over_recorders(dir_);
        }
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    // A failed assertion here keeps the test body from running, so a broken installation shows its
    // own output instead of a row of unrelated failures.
    void SetUp() override {
        ASSERT_TRUE(installed_) << install_output_;
        // The tests share one drive, so a report or tableau left by the test before could satisfy
        // a check in this one. Removing a file that does not exist is no error for fs::remove.
        for (const char* name : {"VX.DTA", "VX.MAT", "VX.SC3", "VX.SC4", "VX.MTC"}) fs::remove(drive() / name);
        ::setenv("VX_DRIVE_C", drive().c_str(), 1);
    }

    static fs::path drive() { return dir_ / "C"; }

    // Takes the global `run` as it stands at the call, so the caller must have finished filling
    // it; later changes do not reach the record in VX.HND.
    static test::ChildResult start(const std::string& program, const std::string& keys) {
        test::write_bytes(drive() / "VX.HND", encode_run_state(run));
        return test::start_with_handoff(dir_, program, keys);
    }

    // VX-OPT on a tableau put in place by the test.
    static test::ChildResult optimize(const test::LpModel& model, const test::RunOptions& options,
                                      const std::string& keys = {}) {
        // Starts from an empty record, because `run` is global and still holds what the previous
        // case put there. The session fields and the model go in after the reset, which would wipe
        // them otherwise.
        run = RunState{};
        test::set_session_fields(run);
        test::install_model(model, options);
        return start("VX-OPT", keys);
    }

    static std::string field(const std::string& out, const std::string& name) { return test::output_field(out, name); }

    static std::string screen(int n) { return test::screen_block(test::screens(dir_).out, n); }
    // Returns the text from the marker to the end of the screens' output. Without the marker the
    // result is empty, so a search for an abort message in it fails as an ordinary expectation.
    static std::string second_page() {
        const std::string out = test::screens(dir_).out;
        const size_t at = out.find("second page of screen 1");
        return at == std::string::npos ? std::string() : out.substr(at);
    }

    static fs::path dir_;
    static bool installed_;
    static std::string install_output_;
};

// The suite shares these across its tests. installed_ begins as false, so SetUp fails unless an
// installation has really succeeded.
fs::path OptimizerEndToEnd::dir_;
bool OptimizerEndToEnd::installed_ = false;
std::string OptimizerEndToEnd::install_output_;

// The dialog offers the objective rows in turn, starting with row 1. One accepting answer
// therefore gives row 1 with the optimum 12, while a refusal followed by an acceptance gives row 2
// with the optimum 0. The fields are compared as printed text, and %.9g prints these values
// without decimals.
TEST_F(OptimizerEndToEnd, TheObjectiveDialogThroughScriptedKeys) {
    const struct {
        const char* meaning;
        const char* keys;
        const char* objective_row;
        const char* objective_value;
    } cases[] = {
        {"\"no\" refuses PROFIT, \"es\" chooses COST", "\"no\" ENTER \"es\" ENTER", "2", "0"},
        {"a single blank chooses the row asked", "\" \" ENTER", "1", "12"},
        {"\"Yes\" chooses the row asked", "\"Yes\" ENTER", "1", "12"},
    };
    for (const auto& c : cases) {
        // The model is put in place again for each case, since a run that ends optimal deletes
        // VX.MAT.
        const test::ChildResult r = optimize(test::two_objective_model(), test::RunOptions{}, c.keys);
        ASSERT_EQ(r.exit_status, 0) << c.meaning << "\n" << r.out << r.err;
        EXPECT_EQ(field(r.out, "objective_row"), c.objective_row) << c.meaning << "\n" << r.out;
        EXPECT_EQ(field(r.out, "objective_value"), c.objective_value) << c.meaning << "\n" << r.out;
        const std::string s1 = screen(1);
        EXPECT_NE(s1.find("MULTIPLE Objective Functions DETECTED!, please select."), std::string::npos) << s1;
        EXPECT_NE(s1.find("Obj.Function: = "), std::string::npos) << s1;
    }
}

// With no keys scripted the dialog gets no answer. The abort is still an orderly end: exit status
// 0, with control going to VX-STR instead of VX-PS4, and the tableau and VX.DTA left as they were
// before the run.
TEST_F(OptimizerEndToEnd, NoAnswerEndsInTheAbortAndTheSession) {
    const test::ChildResult r = optimize(test::two_objective_model(), test::RunOptions{}, "");
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("VX-STR: handoff_code=0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("return_flag=99"), std::string::npos) << r.out;
    EXPECT_NE(second_page().find("YOU fail to specify the Objective Function"), std::string::npos) << second_page();
    EXPECT_TRUE(fs::exists(drive() / "VX.MAT")) << "an abort leaves VX.MAT";
    EXPECT_EQ(test::read_file(drive() / "VX.DTA"), test::GENERATOR_HEAD) << "and VX.DTA as it was";
}

TEST_F(OptimizerEndToEnd, AnOptimalRunHandsOverToVxPs4WithScreen3) {
    test::LpModel m = test::two_objective_model();
    // The index counts from 0, so rows[1] is row 2.
    m.rows[1].type = 0;  // COST takes no part: one objective, no dialog
    const test::RunOptions o = test::trace_options(3);
    const test::ChildResult r = optimize(m, o);
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_EQ(field(r.out, "objective_row"), "1") << r.out;
    EXPECT_EQ(field(r.out, "objective_value"), "12");
    EXPECT_EQ(field(r.out, "infeasible_row_count"), "0");
    EXPECT_EQ(field(r.out, "screen_file3"), "C:\\VX.SC3");
    EXPECT_EQ(field(r.out, "screen_line3"), "1");
    // Column 1 is basic (2) and column 2 is nonbasic at 0 (1), which agrees with the values 4 and
    // 0 in the records of VX.DTA below.
    EXPECT_EQ(field(r.out, "status"), "2,1");
    EXPECT_EQ(field(r.out, "handoff_code"), "4") << "left as it was";
    EXPECT_FALSE(fs::exists(drive() / "VX.MAT"));
    const std::string s1 = screen(1);
    // The message is 58 characters long, so centring it on the 80-column row leaves 22 blanks, 11
    // of them in front.
    EXPECT_NE(s1.find(std::string(11, ' ') + "..O K A Y! ..optimization yielded an   OPTIMAL  solution.."),
              std::string::npos)
        << s1;
    const std::string s3 = screen(3);
    EXPECT_NE(s3.find("LP.Report.   for Scenario: 2   LP Raw SOLUTION List"), std::string::npos) << s3;
    EXPECT_NE(s3.find("view:0001"), std::string::npos) << s3;
    const std::string dta = test::read_file(drive() / "VX.DTA");
    // Records of kind 1 are columns (index, value, reduced cost) and those of kind 2 are rows
    // (index, slack, dual). So 1,1,4,0 is column 1 at 4 with reduced cost 0, and 2,4,2,0 is row 4
    // with slack 2 and dual 0. The row records begin at row 3, after the two objective rows.
    EXPECT_EQ(dta, "0,1,0,3\r\n1,1,4,0\r\n1,2,0,1\r\n2,3,0,3\r\n2,4,2,0\r\n\x1A\r\n");
}

// Infeasibility is a result and not an abort: the run still hands over to VX-PS4, whose record
// carries the row count, and the raw solution is still listed in VX.SC3.
TEST_F(OptimizerEndToEnd, AnInfeasibleRunTellsSoAndCountsARow) {
    const test::LpModel m = test::low_high_model();
    for (const int16_t mode : {int16_t{0}, int16_t{2}}) {
        test::RunOptions o;
        o.objective_mode = mode;
        const test::ChildResult r = optimize(m, o);
        ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
        EXPECT_EQ(field(r.out, "infeasible_row_count"), "1") << r.out;
        EXPECT_NE(screen(1).find("..WARNING! ..optimization yielded an INFEASIBLE solution.. (see.SCREEN 3)"),
                  std::string::npos);
        EXPECT_NE(test::read_file(drive() / "VX.SC3").find("R A W   S O L U T I O N"), std::string::npos);
    }
}

TEST_F(OptimizerEndToEnd, AMissingOrForeignTableauIsAnInternalError) {
    const struct {
        const char* meaning;
        // The foreign content is built with an explicit length of 8 because its bytes include
        // zeros, the first one among them. Built from the bare literal it would be empty and would
        // repeat the first case.
        std::string matrix;  // what VX.MAT holds; empty: the file is missing
    } cases[] = {
        {"VX.MAT missing", ""},
        {"VX.MAT of another shape (3 rows, 4 columns, no entries)", std::string("\0\0\x03\0\x04\0\0\0", 8)},
    };
    for (const auto& c : cases) {
        // The steps of optimize are spelled out here because VX.MAT has to be exchanged after
        // install_model has written it and before the program starts. The run record goes on
        // describing the two-objective model, so the tableau file alone disagrees.
        run = RunState{};
        test::set_session_fields(run);
        test::install_model(test::two_objective_model(), test::RunOptions{});
        fs::remove(drive() / "VX.MAT");
        if (!c.matrix.empty()) test::write_file(drive() / "VX.MAT", c.matrix);
        const test::ChildResult r = start("VX-OPT", "");
        ASSERT_EQ(r.exit_status, 0) << c.meaning << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find("VX-STR: handoff_code=0"), std::string::npos) << c.meaning << "\n" << r.out;
        EXPECT_NE(second_page().find("INTERNAL ERROR!!! please report this."), std::string::npos) << c.meaning;
        EXPECT_EQ(test::read_file(drive() / "VX.DTA"), test::GENERATOR_HEAD) << c.meaning;
    }
}

TEST_F(OptimizerEndToEnd, StartedByHandItEndsAtOnce) {
    test::Child child;
    child.program = test::bin_path("VX-OPT");
    child.env = {{"VX_DRIVE_C", drive().string()}};
    // A VX_HANDOFF inherited from the environment of the tests would make this a start through a
    // hand-off.
    child.unset = {"VX_HANDOFF"};
    child.cwd = dir_;
    const test::ChildResult r = test::run_child(child);
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("OPT-RECORD"), std::string::npos);
}

// Through both programs: an MPS model imported as the session program does,
// VX-GEN builds the tableau and hands over to VX-OPT.
const char* const WORKSHOP_MPS =
    "NAME WORKSHOP\n"
    "ROWS\n N PROFIT\n L WOOD\n L HOURS\n G ORDER\n"
    "COLUMNS\n"
    " CHAIRS PROFIT -5 WOOD 2\n CHAIRS HOURS 3 ORDER 1\n"
    " TABLES PROFIT -4 WOOD 3\n TABLES HOURS 1\n"
    " DESKS PROFIT -3 WOOD 1\n DESKS HOURS 2 ORDER 1\n"
    "RHS\n RHS WOOD 5 HOURS 11\n RHS ORDER 1\n"
    "ENDATA\n";

// The model imported as the session program imports it, then VX-GEN (which
// hands over to VX-OPT) with objective mode `mode`; `constant` gets what the
// system's objective value needs added to be the model's.
test::ChildResult generate_and_optimize(const MpsModel& mps, int16_t mode, double& constant);

// At d = 5 the rows give 5 <= 5, 10 <= 11 and 5 >= 1, and the cost is -3 x 5 = -15. With duals 3
// and 0 the columns are priced at 6, 9 and 3 against 5, 4 and 3, so no plan goes below -(3 x 5) =
// -15.
TEST_F(OptimizerEndToEnd, ThroughTheGeneratorByBothMethods) {
    MpsModel mps;
    MpsError error;
    ASSERT_TRUE(mps_read_bytes(WORKSHOP_MPS, "WORKSHOP", mps, error)) << error.text();
    // min -5c -4t -3d, 2c+3t+d <= 5, 3c+t+2d <= 11, c+d >= 1: d = 5, -15
    // (the duals 3 and 0 of WOOD and HOURS give the bound -15 as well)
    for (const int16_t mode : {int16_t{1}, int16_t{3}}) {
        double constant = 0;
        const test::ChildResult r = generate_and_optimize(mps, mode, constant);
        ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
        // This must stop the test before std::stod, which throws on the empty text of an absent
        // field.
        ASSERT_NE(r.out.find("OPT-RECORD"), std::string::npos) << r.out << r.err << screen(1);
        EXPECT_NEAR(std::stod(field(r.out, "objective_value")) + constant, -15, 1e-5) << r.out;
        EXPECT_FALSE(fs::exists(drive() / "VX.MAT"));
    }
}

TEST_F(OptimizerEndToEnd, NetlibModelsThroughTheGeneratorReachTheirOptimaByBothMethods) {
    // Imported, the models keep every column bounded, so the dual method runs
    // to its end (kb2 by the dual method needs the ratio test's choice of
    // the largest entry among near-tied ratios: with tiny pivots its plan
    // broke an equation by 0.6 at an objective 1E-05 below the optimum).
    const struct {
        const char* model;
        double optimum;
    } models[] = {
        {"afiro", -4.6475314286E+02},   {"sc50a", -6.4575077059E+01}, {"sc50b", -7.0000000000E+01},
        {"kb2", -1.7499001299E+03},     {"adlittle", 2.2549496316E+05}, {"blend", -3.0812149846E+01},
        {"share2b", -4.1573224074E+02}, {"sc105", -5.2202061212E+01}, {"recipe", -2.6661600000E+02},
        {"boeing2", -3.1501872802E+02},
    };
    for (const auto& p : models) {
        const std::string bytes =
            test::read_file(fs::path(VX_SOURCE_DIR) / "data/netlib" / (std::string(p.model) + ".mps"));
        MpsModel mps;
        MpsError error;
        ASSERT_TRUE(mps_read_bytes(bytes, p.model, mps, error)) << error.text();
        for (const int16_t mode : {int16_t{1}, int16_t{3}}) {
            double constant = 0;
            const test::ChildResult r = generate_and_optimize(mps, mode, constant);
            const std::string where = std::string(p.model) + (mode == 3 ? " (dual)" : " (primal)");
            ASSERT_NE(r.out.find("OPT-RECORD"), std::string::npos) << where << "\n" << r.out << r.err << second_page();
            // The tolerance is relative, as the optima differ widely in size: about 5.2E-05 for
            // sc105 but 0.23 for adlittle. The constant is added first because the reference
            // optimum is that of the whole model.
            EXPECT_NEAR(std::stod(field(r.out, "objective_value")) + constant, p.optimum, 1e-6 * std::fabs(p.optimum))
                << where;
        }
    }
}

// Translates the model, fills `run` and VX.DTA from the plan, and starts VX-GEN, which hands over
// to VX-OPT without any keys. When the translation fails, it records a test failure and returns a
// default result without starting a program, and `constant` keeps the caller's value.
test::ChildResult generate_and_optimize(const MpsModel& mps, int16_t mode, double& constant) {
    ImportSettings settings;
    settings.objective_mode = mode;
    PlanImport plan;
    std::string reason;
    if (!plan_import_translate(mps, settings, plan, reason)) {
        ADD_FAILURE() << reason;
        return {};
    }
    constant = plan.objective_constant;
    run = RunState{};
    test::set_session_fields(run);
    run.session_mode = 1;
    run.plan_db_file = "P0007.DBS";
    run.master_plan_name = "P0007-01";
    run.scenario_name = "P0007-01";
    run.scenario_number = 1;
    run.objective_label = settings.objective_label;
    run.objective_mode = mode;
    run.option_bits = 4;
    run.fast_row_ops = 1;
    // Has to follow the reset of `run` above and come before start, which encodes the record.
    plan_import_to_run(plan, run);
    test::write_file(OptimizerEndToEnd::drive() / "VX.DTA", plan_import_data_text(plan));
    // Each call uses the same plan name, and the callers loop over modes and models within one
    // test, where SetUp does not run again. Files of this name from the previous call are
    // therefore removed here.
    for (const char* name : {"P0007-01.ML", "P0007-01.MT"}) fs::remove(OptimizerEndToEnd::drive() / "VXDATA" / name);
    return OptimizerEndToEnd::start("VX-GEN", "");
}

}  // namespace
}  // namespace vx
