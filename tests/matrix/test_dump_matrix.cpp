// `vx dump VX.MAT`: header, row table and every entry by row and column.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "tests/matrix/matrix_fixture.h"
#include "tools/dump.h"

namespace vx::test {
namespace {

// R = 3, C = 4: (row 0, column 2) = 5 and (row 2, column 0) = -1 as program doubles.
std::vector<uint8_t> program_example() {
    std::vector<uint8_t> f;
    append_bytes(f, {0x00, 0x00, 0x03, 0x00, 0x04, 0x00, 0x02, 0x00});
    // Row r owns entries word r + 1 to word r+1 of this table. Words 1 and 2 are equal, so row 1
    // is empty.
    append_bytes(f, {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00});
    f.resize(f.size() + 20, 0);
    // Entry 1 starts at offset 8 + 8 + 20 = 36. The last byte is the exponent plus 128 and the one
    // before it holds the sign bit and top fraction bits under an implied half: 83h and 20h give
    // 0.625 x 2^3 = 5.
    append_bytes(f, {0x03, 0x00, 0, 0, 0, 0, 0, 0, 0x20, 0x83});
    append_bytes(f, {0x01, 0x00, 0, 0, 0, 0, 0, 0, 0x80, 0x81});
    return f;
}

TEST(DumpMatrix, ShowsHeaderRowTableAndEntriesByRowAndColumn) {
    std::ostringstream out;
    EXPECT_EQ(dump_matrix_file(program_example(), Args{"--program"}, out), 0);
    // The empty row 1 gets no line, and a positive value has a blank where the minus sign would
    // stand.
    EXPECT_EQ(out.str(),
              "matrix store file, 56 bytes, values read as program doubles\n"
              "header: reserved 0, rows 3, columns 4, entries 2\n"
              "row table: 0 1 1 2\n"
              "row 0: entries 1 to 1\n"
              "  entry 1: column 2 (number 3) = 5  [00 00 00 00 00 00 20 83]\n"
              "row 2: entries 2 to 2\n"
              "  entry 2: column 0 (number 1) =-1  [00 00 00 00 00 00 80 81]\n");
}

TEST(DumpMatrix, ReadsTheValuesInTheEncodingAskedFor) {
    std::ostringstream out;
    // The wrong encoding is no damage: the structure still holds together, so the status stays 0
    // and just the values differ.
    EXPECT_EQ(dump_matrix_file(program_example(), Args{}, out), 0);  // IEEE by default
    EXPECT_NE(out.str().find("values read as IEEE doubles"), std::string::npos);
    EXPECT_EQ(out.str().find("= 5 "), std::string::npos);
}

struct DamagedDump {
    const char* meaning;
    size_t keep;           // bytes of the example kept
    int word_at;           // -1, or the offset of a word to set
    uint16_t word;
    const char* reported;  // what the dump says
};

class DumpMatrixDamaged : public ::testing::TestWithParam<DamagedDump> {};

TEST_P(DumpMatrixDamaged, SaysWhatIsWrongAndFails) {
    std::vector<uint8_t> f = program_example();
    // The cut comes before the patch, so word_at + 1 must lie below keep.
    f.resize(GetParam().keep);
    if (GetParam().word_at >= 0) {
        f[static_cast<size_t>(GetParam().word_at)] = static_cast<uint8_t>(GetParam().word & 0xFF);
        f[static_cast<size_t>(GetParam().word_at) + 1] = static_cast<uint8_t>(GetParam().word >> 8);
    }
    std::ostringstream out;
    EXPECT_EQ(dump_matrix_file(f, Args{"--program"}, out), 1);
    EXPECT_NE(out.str().find(GetParam().reported), std::string::npos) << out.str();
}

// Word 1 of the row table is at offset 8 + 2 = 10; setting it to 3 makes the table 0 3 1 2.
// Keeping 46 bytes leaves entry 1 whole and drops entry 2. Offset 36 is the column number of entry
// 1, and 9 exceeds the 4 columns.
INSTANTIATE_TEST_SUITE_P(
    Cases, DumpMatrixDamaged,
    ::testing::Values(DamagedDump{"no header", 5, -1, 0, "damaged: too short for the 8-byte header"},
                      DamagedDump{"row table cut", 12, -1, 0, "damaged: too short for a row table of 4 words"},
                      DamagedDump{"table not rising", 56, 10, 3, "damaged: row table word 2 is below word 1"},
                      DamagedDump{"entry missing", 46, -1, 0, "damaged: the file holds 1 of 2 entries"},
                      DamagedDump{"row order", 56, 36, 9, "damaged: entry 1 has column number 9"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(DumpMatrix, RefusesAnUnknownOption) {
    std::ostringstream out;
    // The file is sound, so status 2 comes from the option alone and stays distinct from 1 for
    // damage.
    EXPECT_EQ(dump_matrix_file(program_example(), Args{"--hex"}, out), 2);
}

}  // namespace
}  // namespace vx::test
