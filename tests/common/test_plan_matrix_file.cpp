// The plan matrix files .MT and VX.MTC: the writer's records against bytes
// written out by hand, and the reader walking hand-written files.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "common/plan_matrix_file.h"
#include "platform/files.h"
#include "tests/support/files.h"

namespace vx {
namespace {

using Bytes = std::vector<uint8_t>;

// Row 2: column 1 = 3, column 4 = -2.5; row 3: no element; row 5: column 2 = 1.
// Singles: 3 = 00 00 40 82, -2.5 = 00 00 A0 82, 1 = 00 00 00 81.
const Bytes PLAN_FILE = {
    0x02, 0x00, 0x02, 0x00, 0xA0, 0x82,  // header row 2, 2 elements; 4-5 left over from -2.5
    0x01, 0x00, 0x00, 0x00, 0x40, 0x82,  // column 1 = 3
    0x04, 0x00, 0x00, 0x00, 0xA0, 0x82,  // column 4 = -2.5
    0x05, 0x00, 0x01, 0x00, 0x00, 0x81,  // header row 5, 1 element; 4-5 left over from 1
    0x02, 0x00, 0x00, 0x00, 0x00, 0x81,  // column 2 = 1
    0x0F, 0x27, 0x00, 0x00, 0x00, 0x81,  // end 9999; 4-5 left over from the header before
};
const Bytes ACTIVE_FILE = {
    0x02, 0x00, 0x01, 0x00, 0x01, 0x00,  // header row 2: 1 not negative, 1 negative
    0x01, 0x00, 0x00, 0x00, 0x40, 0x82,  // column 1 = 3
    0x04, 0x00, 0x00, 0x00, 0xA0, 0x82,  // column 4 = -2.5
    0x05, 0x00, 0x01, 0x00, 0x00, 0x00,  // header row 5: 1 not negative, 0 negative
    0x02, 0x00, 0x00, 0x00, 0x00, 0x81,  // column 2 = 1
    0x0F, 0x27, 0x00, 0x00, 0x00, 0x00,  // end 9999
};

struct PlanMatrixFile : ::testing::Test {
    test::TempDir dir;
    void SetUp() override { ::setenv("VX_DRIVE_C", dir.path().c_str(), 1); }

    // The example's rows through the writer into C:\M (an existing file first, when given).
    Bytes write_example(PlanMatrixKind kind, const Bytes& before = {}) {
        if (!before.empty()) test::write_bytes(dir / "M", before);
        RecordFile file;
        file.open("C:\\M", PLAN_MATRIX_RECORD_LENGTH);
        PlanMatrixWriter writer(file, kind);
        writer.begin_row();
        writer.element(1, 3.0f);
        writer.element(4, -2.5f);
        EXPECT_EQ(writer.row_elements(), 2);
        writer.end_row(2);
        writer.begin_row();
        EXPECT_EQ(writer.row_elements(), 0);
        writer.skip_row();
        writer.begin_row();
        writer.element(2, 1.0f);
        writer.end_row(5);
        writer.finish();
        file.close();
        return test::read_bytes(dir / "M");
    }
};

TEST_F(PlanMatrixFile, ThePlanMatrixWriterKeepsTheBufferBytesInHeadersAndTheEnd) {
    EXPECT_EQ(write_example(PlanMatrixKind::plan), PLAN_FILE);
}

TEST_F(PlanMatrixFile, TheActiveMatrixWriterCountsNegativeElementsApart) {
    EXPECT_EQ(write_example(PlanMatrixKind::active), ACTIVE_FILE);
}

TEST_F(PlanMatrixFile, RecordsBehindTheEndOfAnEarlierLongerFileStay) {
    const Bytes old(48, 0xEE);
    const Bytes now = write_example(PlanMatrixKind::active, old);
    Bytes expected = ACTIVE_FILE;
    expected.insert(expected.end(), old.begin() + static_cast<std::ptrdiff_t>(ACTIVE_FILE.size()), old.end());
    EXPECT_EQ(now, expected);
}

// A file walked as its readers walk it: each header, its elements, the end;
// "missing" where a record the walk needs is not there.
std::string walk(PlanMatrixReader reader, PlanMatrixKind kind) {
    std::string text;
    for (;;) {
        PlanMatrixHeader header;
        if (!reader.next_header(header)) return text + "missing";
        if (header.is_end()) return text + "end at " + std::to_string(reader.record_number());
        text += "row " + std::to_string(header.row) + ":";
        for (int e = 0; e < header.elements(kind); ++e) {
            PlanMatrixElement element;
            if (!reader.next_element(element)) return text + " missing";
            text += " " + std::to_string(element.column) + "=" + std::to_string(element.value);
        }
        text += " / ";
    }
}

struct ReaderCase {
    const char* meaning;
    Bytes bytes;
    PlanMatrixKind kind;
    std::string walked;
};

TEST(PlanMatrixReader, WalksHandWrittenFiles) {
    const Bytes cut_in_an_element(PLAN_FILE.begin(), PLAN_FILE.begin() + 15);
    const Bytes end_short_of_two_bytes(PLAN_FILE.begin(), PLAN_FILE.end() - 2);
    const ReaderCase cases[] = {
        {"a plan matrix file", PLAN_FILE, PlanMatrixKind::plan,
         "row 2: 1=3.000000 4=-2.500000 / row 5: 2=1.000000 / end at 6"},
        {"an active matrix file: the two counts together", ACTIVE_FILE, PlanMatrixKind::active,
         "row 2: 1=3.000000 4=-2.500000 / row 5: 2=1.000000 / end at 6"},
        {"the active file read with the plan file's count", ACTIVE_FILE, PlanMatrixKind::plan,
         "row 2: 1=3.000000 / row 4: / row 5: 2=1.000000 / end at 6"},
        {"a file cut inside an element", cut_in_an_element, PlanMatrixKind::plan, "row 2: 1=3.000000 missing"},
        {"an end record short of its last two bytes is not there", end_short_of_two_bytes, PlanMatrixKind::plan,
         "row 2: 1=3.000000 4=-2.500000 / row 5: 2=1.000000 / missing"},
        {"an empty file", {}, PlanMatrixKind::plan, "missing"},
    };
    for (const ReaderCase& c : cases)
        EXPECT_EQ(walk(PlanMatrixReader(PlanMatrixReader::from_bytes(c.bytes)), c.kind), c.walked) << c.meaning;
}

TEST_F(PlanMatrixFile, ARecordFileReadsAShortLastRecordZeroFilled) {
    // Through a RecordFile the short end record is there; bytes 4-5 read as 0.
    test::write_bytes(dir / "M", Bytes(PLAN_FILE.begin(), PLAN_FILE.end() - 2));
    RecordFile file;
    file.open_read("C:\\M", PLAN_MATRIX_RECORD_LENGTH);
    EXPECT_EQ(walk(PlanMatrixReader(PlanMatrixReader::from_file(file)), PlanMatrixKind::plan),
              "row 2: 1=3.000000 4=-2.500000 / row 5: 2=1.000000 / end at 6");
    PlanMatrixReader reader(PlanMatrixReader::from_file(file));
    PlanMatrixHeader header;
    for (int k = 0; k < 6; ++k) ASSERT_TRUE(reader.next_header(header));
    EXPECT_EQ(header.row, PLAN_MATRIX_END_ROW);
    EXPECT_EQ(header.negative, 0);
    // Past the file's end nothing is there, and the record reads as zeros.
    EXPECT_FALSE(reader.next_header(header));
    EXPECT_EQ(header.row, 0);
    file.close();
}

}  // namespace
}  // namespace vx
