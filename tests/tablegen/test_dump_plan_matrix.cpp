// `vx dump` of a plan matrix file and of VX.MTC: records by row, the end,
// what lies behind it.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "tests/tablegen/tablegen_fixture.h"
#include "tools/dump.h"

namespace vx {
namespace {

using test::element_record;
using test::header_record;
using test::records;
using test::words_record;

// Builds small matrix files in memory from six-byte records and compares the printed dump and the
// return code of dump_plan_matrix_file. A file is a row header followed by its elements, repeated
// until a header with row 9999. The second argument chooses how a header's last two words are
// read: as a count and two raw bytes, or as two separate counts.
constexpr test::SingleBytes MINUS_TWO_AND_HALF = {0x00, 0x00, 0xA0, 0x82};  // -2.5
constexpr test::SingleBytes THREE = {0x00, 0x00, 0x40, 0x82};

// The words_record(7, 7, 7) stands behind the 9999 record, so it is counted in the total of 5 and
// reported as left over, but not printed as a row.
TEST(DumpPlanMatrix, APlanMatrixFileByRecord) {
    std::ostringstream out;
    const std::vector<uint8_t> mt = records({header_record(2, 2, 0x40, 0x82), element_record(1, MINUS_TWO_AND_HALF),
                                             element_record(4, THREE), header_record(9999, 0, 0x40, 0x82),
                                             words_record(7, 7, 7)});
    EXPECT_EQ(dump_plan_matrix_file(mt, false, out), 0);
    EXPECT_EQ(out.str(),
              "plan matrix file, 5 records of 6 bytes\n"
              "record 1: row 2, 2 elements  [bytes 4-5: 40 82]\n"
              "record 2:   column 1 =-2.5  [00 00 A0 82]\n"
              "record 3:   column 4 = 3  [00 00 40 82]\n"
              "record 4: end  [bytes 4-5: 40 82]\n"
              "behind the end: 1 records\n");
}

// The header words 1, 1, 1 mean row 1 with one element of each sign, so two element records follow
// it.
TEST(DumpPlanMatrix, TheActiveMatrixFileCountsNegativeElementsApart) {
    std::ostringstream out;
    const std::vector<uint8_t> mtc = records({words_record(1, 1, 1), element_record(1, MINUS_TWO_AND_HALF),
                                              element_record(2, THREE), words_record(9999, 0, 0)});
    EXPECT_EQ(dump_plan_matrix_file(mtc, true, out), 0);
    EXPECT_EQ(out.str(),
              "active matrix file, 4 records of 6 bytes\n"
              "record 1: row 1, 1 not negative, 1 negative\n"
              "record 2:   column 1 =-2.5  [00 00 A0 82]\n"
              "record 3:   column 2 = 3  [00 00 40 82]\n"
              "record 4: end\n");
}

// The header announces 5 elements, but the data stops after one without a 9999 record. The dump
// then returns 1, as it does for a file with no records at all.
TEST(DumpPlanMatrix, AFileWithoutItsEndRecordIsDamaged) {
    std::ostringstream out;
    EXPECT_EQ(dump_plan_matrix_file(records({words_record(1, 5, 0), element_record(1, THREE)}), false, out), 1);
    EXPECT_NE(out.str().find("damaged: no end record"), std::string::npos);
    std::ostringstream empty;
    EXPECT_EQ(dump_plan_matrix_file({}, false, empty), 1);
}

}  // namespace
}  // namespace vx
