// The plan matrix files: a plan's matrix (.MT, beside its list file .ML) and
// the active matrix VX.MTC. The generator writes both and reads a master
// plan's .MT back; its report reads VX.MTC; `vx export` reads a plan's .MT,
// `vx dump` either. This is the one place that knows their bytes.
//
// Files of 6-byte records (words little-endian, reals program singles),
// numbered from 1:
//
//   record         bytes 0-1    bytes 2-3               bytes 4-5
//   header .MT     row          element records after   left over from the record before
//   header VX.MTC  row          elements not negative   negative elements
//   element        column       value (single, bytes 2-5)
//   end .MT        9999         0                       left over from the record before
//   end VX.MTC     9999         0                       0
//
// Rows in increasing order, a row without elements has no header, elements
// in increasing column order, each row's elements right after its header.
// VX.MTC holds only rows of a type other than 0; its header's two counts
// together give the elements that follow. "Left over": the generator writes
// a .MT through one record buffer, so a header's and the end record's bytes
// 4-5 keep what the record written before them left there (0 before the
// first element). Records after the end record (a longer earlier VX.MTC,
// which is overwritten in place) are not part of the file's matrix.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>

namespace vx {

class RecordFile;

inline constexpr size_t PLAN_MATRIX_RECORD_LENGTH = 6;
inline constexpr int16_t PLAN_MATRIX_END_ROW = 9999;
// Byte offsets within a record (see the table above).
inline constexpr size_t PLAN_MATRIX_ROW_AT = 0;       // header and end: the row (9999 at the end)
inline constexpr size_t PLAN_MATRIX_COUNT_AT = 2;     // header: .MT elements, VX.MTC elements not negative
inline constexpr size_t PLAN_MATRIX_NEGATIVE_AT = 4;  // header: VX.MTC negative elements; .MT left over
inline constexpr size_t PLAN_MATRIX_COLUMN_AT = 0;    // element: the column
inline constexpr size_t PLAN_MATRIX_VALUE_AT = 2;     // element: the value, 4 bytes

using PlanMatrixRecord = std::array<uint8_t, PLAN_MATRIX_RECORD_LENGTH>;

// Which of the two files: their headers count differently.
enum class PlanMatrixKind : uint8_t { plan, active };  // .MT, VX.MTC

// A header record as read (or the end record: row 9999).
struct PlanMatrixHeader {
    int16_t row = 0;
    int16_t count = 0;     // bytes 2-3
    int16_t negative = 0;  // bytes 4-5
    bool is_end() const { return row == PLAN_MATRIX_END_ROW; }
    // The element records that follow the header (negative for a damaged one).
    int elements(PlanMatrixKind kind) const { return kind == PlanMatrixKind::active ? count + negative : count; }
};

// An element record as read.
struct PlanMatrixElement {
    int16_t column = 0;
    float value = 0;
};

PlanMatrixHeader plan_matrix_header(const uint8_t* rec);
PlanMatrixElement plan_matrix_element(const uint8_t* rec);

// Reads a matrix file record by record, in file order: each row's header,
// then its elements. The records come from a source that gives record n
// (from 1) and says whether it was there: a RecordFile (a record beyond the
// end reads as zero bytes and is not there; a short last record is there,
// zero-filled) or a whole file's bytes (only whole records are there).
class PlanMatrixReader {
public:
    using RecordSource = std::function<bool(int n, PlanMatrixRecord& rec)>;
    static RecordSource from_file(const RecordFile& file);
    static RecordSource from_bytes(std::span<const uint8_t> bytes);

    explicit PlanMatrixReader(RecordSource source) : source_(std::move(source)) {}
    // The next record as a header (or the end); false when it is not there.
    bool next_header(PlanMatrixHeader& header);
    // The next record as an element; false when it is not there (the element
    // then reads as column 0, value 0).
    bool next_element(PlanMatrixElement& element);
    // The record read last, and its number (0 before the first).
    const PlanMatrixRecord& record() const { return rec_; }
    int record_number() const { return next_ - 1; }

private:
    bool read_next();
    RecordSource source_;
    PlanMatrixRecord rec_{};
    int next_ = 1;
};

// Writes a matrix file record by record from record 1: for each row,
// begin_row(), its elements, then end_row() (the header goes in front of the
// elements) or skip_row() (no elements: no header); finish() writes the end
// record. Records behind the end of an earlier, longer file are left as
// they are.
class PlanMatrixWriter {
public:
    PlanMatrixWriter(RecordFile& file, PlanMatrixKind kind) : file_(file), kind_(kind) {}
    void begin_row();
    void element(int16_t column, float value);
    int row_elements() const { return elements_; }
    void end_row(int16_t row);
    void skip_row();
    void finish();

private:
    RecordFile& file_;
    PlanMatrixKind kind_;
    PlanMatrixRecord rec_{};  // the one record buffer every record is written through
    int next_ = 1;
    int header_at_ = 0;
    int elements_ = 0, negative_ = 0;  // of the row begun last
};

}  // namespace vx
