// VX-PS4's raw solution list, byte for byte: the columns with their value and
// reduced cost, the constraint rows with their slack and dual, from the
// solution records of VX.DTA (the generator's records and end line passed over);
// after an infeasible outcome, first the rows and bounds the last plan misses,
// from VX.BAS. End to end, vx solve's VX.SC3 of an infeasible model and of a
// feasible one.
#include <gtest/gtest.h>

#include <string>

#include "common/runstate.h"
#include "listing/solution_list.h"
#include "tests/batch/batch_support.h"
#include "tests/support/files.h"
#include "tests/support/raw_list_run.h"

namespace {

TEST(RawSolutionList, ColumnsThenConstraintRowsByteForByte) {
    vx::test::set_raw_list_run();
    const std::string data =
        "3,2,0\r\n0,1,0,1\r\n\x1A\r\n"
        "1,1,2.5,0\r\n1,2,0,-1.5\r\n2,2,0,.5\r\n2,3,1,0\r\n\x1A\r\n";
    const std::string expected =
        "\r\n"
        "\x08   ...V A R I A B L E S...(COLUMNS)\x08\r\n"
        "\r\n"
        " BS #1                      VL= 2.5         RC= 0          \r\n"
        "    #2                      VL= 0           RC=-1.5        \r\n"
        "\r\n"
        "\x08   ...C O N S T R A I N T S...(ROWS)\x08\r\n"
        "\r\n"
        "    c1                      SL= 0           D$= .5         \r\n"
        "    c2                      SL= 1           D$= 0          \r\n";
    // c2's range of 3 from the plan's list file: its slack of 1 is also its
    // distance to the nearer limit.
    const std::string list = "3,2,2\r\n\" min: OBJ   \",2,0,0\r\n\"c1\",3,4,4\r\n\"c2\",6,0,3\r\n";
    EXPECT_EQ(vx::raw_solution_lines(data, "", list), expected);
}

TEST(RawSolutionList, WithoutSolutionRecordsTheListSaysSo) {
    vx::run = vx::RunState{};
    vx::run.col_count = 1;
    const std::string lines = vx::raw_solution_lines("1,1,0\r\n\x1A\r\n", "");
    EXPECT_NE(lines.find("..........no solution records..........."), std::string::npos) << lines;
}

// ── What the last plan of an infeasible run misses ────────────────────────

// Two columns; the objective (row 1) and the rows need and cap.
void set_infeasible_run() {
    vx::run = vx::RunState{};
    vx::run.col_count = 2;
    vx::run.row_count = 3;
    vx::run.name_top = 801;
    vx::run.infeasible_row_count = 1;
    vx::run.name_table[1] = "#1";
    vx::run.name_table[2] = "#2";
    vx::run.name_table[800] = " min: cost  ";
    vx::run.name_table[799] = "need";
    vx::run.name_table[798] = "cap";
}

const std::string MISSED_HEAD =
    "\r\n"
    "\x08   ...I N F E A S I B L E...(LIMITS MISSED)\x08\r\n"
    "\r\n"
    "   no plan meets every limit: the last plan phase 1 tried misses these;\r\n"
    "   the lists below are that plan\r\n"
    "\r\n";

// A column first in the file, then two rows: the rows are listed first.
const std::string BASIS_MISSING_THREE =
    "3,2\r\n1,1,1\r\n1,2,3\r\n2,2,2\r\n2,3,1\r\n4,1,.5\r\n3,2,5\r\n3,3,1.234567890123\r\n\x1A\r\n";

TEST(MissedLimitsList, RowsThenColumnsByTheModelsNamesByteForByte) {
    set_infeasible_run();
    // A model row name longer than the field stands whole.
    const std::string names =
        "2,3,0\r\n\"#1\",\"x:lo\"\r\n\"#2\",\"y\"\r\n\" min: cost  \",\"cost\"\r\n"
        "\"need\",\"demand_of_the_north_region\"\r\n\"cap\",\"cap\"\r\n\x1A\r\n";
    const std::string expected = MISSED_HEAD +
                                 "    row     demand_of_the_north_region missed by 5\r\n"
                                 "    row     cap                     missed by 1.234568\r\n"
                                 "    column  #1    x:lo              missed by .5\r\n";
    EXPECT_EQ(vx::missed_limits_lines(BASIS_MISSING_THREE, names), expected);
}

TEST(MissedLimitsList, WithoutTheModelsNamesTheSystemsNamesAreShown) {
    set_infeasible_run();
    const std::string expected = MISSED_HEAD +
                                 "    row     need                    missed by 5\r\n"
                                 "    row     cap                     missed by 1.234568\r\n"
                                 "    column  #1                      missed by .5\r\n";
    EXPECT_EQ(vx::missed_limits_lines(BASIS_MISSING_THREE, ""), expected);
    // A damaged names file is no names file.
    EXPECT_EQ(vx::missed_limits_lines(BASIS_MISSING_THREE, "2,3,0\r\n\"#1\""), expected);
}

TEST(MissedLimitsList, ABasisWithoutShortfallsSaysNoLimitIsMissed) {
    set_infeasible_run();
    EXPECT_EQ(vx::missed_limits_lines("3,2\r\n1,1,1\r\n1,2,1\r\n2,2,2\r\n2,3,2\r\n\x1A\r\n", ""),
              MISSED_HEAD + "            ..........no limit missed beyond the tolerance of singles...........\r\n");
}

struct UnknownBasisCase {
    const char* meaning;
    const char* basis;
};

// A basis file that breaks its layout anywhere names nothing, not even the
// records before the fault.
TEST(MissedLimitsList, ABasisFileThatCannotBeTrustedNamesNothing) {
    const UnknownBasisCase cases[] = {
        {"no file", ""},
        {"another run's counts", "4,2\r\n3,2,5\r\n\x1A\r\n"},
        {"a row beyond m", "3,2\r\n3,2,5\r\n3,4,5\r\n\x1A\r\n"},
        {"row 0", "3,2\r\n3,2,5\r\n3,0,1\r\n"},
        {"a column beyond n", "3,2\r\n3,2,5\r\n4,3,1\r\n"},
        {"an unknown kind", "3,2\r\n3,2,5\r\n5,1,1\r\n"},
        {"a negative amount", "3,2\r\n3,2,5\r\n3,3,-1\r\n"},
        {"a status out of its range", "3,2\r\n3,2,5\r\n1,1,4\r\n"},
        {"a record cut short", "3,2\r\n3,2,5\r\n3,3"},
        {"not a list file", "\x01\x02 random bytes\r\n"},
    };
    set_infeasible_run();
    for (const UnknownBasisCase& c : cases) {
        EXPECT_EQ(vx::missed_limits_lines(c.basis, ""),
                  MISSED_HEAD +
                      "            ..........not known: this run left no final basis...........\r\n")
            << c.meaning;
    }
}

// vx solve keeps VX.SC3: with x <= 3 and y <= 2 the row need: x + y >= 10
// misses by 5 in every plan phase 1 can end with (x and y at their upper
// bounds); cap: x - y <= 100 holds. With need >= 4 the model is feasible
// and its listing has no such part.
TEST(MissedLimitsList, VxSolveListsTheRowAnInfeasibleModelMisses) {
    const struct {
        const char* meaning;
        const char* need;
        int status;
        bool missed;
    } cases[] = {{"infeasible", "10", 10, true}, {"feasible", "4", 0, false}};
    for (const auto& c : cases) {
        vx::test::TempDir dir("missed");
        const std::string model = vx::test::write_model(
            dir, "m.mps",
            std::string("NAME short\nROWS\n N cost\n G need\n L cap\nCOLUMNS\n x cost 1 need 1\n x cap 1\n"
                        " y cost 1 need 1\n y cap -1\nRHS\n need ") +
                c.need + " cap 100\nBOUNDS\n UP B x 3\n UP B y 2\nENDATA\n");
        const auto r = vx::test::run_solve({model, "--home", (dir / "inst").string()}, dir.path());
        ASSERT_EQ(r.child.exit_status, c.status) << c.meaning << r.child.out << r.child.err;
        const std::string sc3 = vx::test::read_file(dir / "inst" / "C" / "VX.SC3");
        const std::string heading = "\x08                *** R A W   S O L U T I O N (LIST) ***\x08\r\n\r\n\r\n";
        const size_t at = sc3.find(heading);
        ASSERT_NE(at, std::string::npos) << c.meaning << sc3;
        const std::string after = sc3.substr(at + heading.size());
        if (c.missed) {
            // x and y stand at their upper bounds: the list gives their
            // reduced costs in the model's signs, and says so.
            EXPECT_EQ(after.rfind(MISSED_HEAD + "    row     need                    missed by 5\r\n"
                                                "\r\n" + std::string(vx::RAW_CONVENTION) + "\r\n" +
                                      std::string(vx::RAW_CONVENTION_2) + "\r\n" + std::string(vx::RAW_CONVENTION_3) +
                                      "\r\n\r\n\x08   ...V A R I A B L E S...(COLUMNS)\x08\r\n",
                                  0),
                      0u)
                << after;
            EXPECT_EQ(after.find("    row     cap"), std::string::npos) << "cap holds: " << after;
        } else {
            EXPECT_EQ(after.rfind("\r\n\x08   ...V A R I A B L E S...(COLUMNS)\x08\r\n", 0), 0u) << after;
            EXPECT_EQ(sc3.find("I N F E A S I B L E"), std::string::npos) << sc3;
        }
        EXPECT_EQ(sc3.substr(sc3.size() - 3), "\x1A\r\n") << c.meaning;
    }
}

}  // namespace
