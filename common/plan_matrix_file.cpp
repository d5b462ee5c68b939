// The plan matrix files .MT and VX.MTC (see plan_matrix_file.h).
#include "common/plan_matrix_file.h"

#include <algorithm>
#include <cstring>

#include "common/numforms.h"
#include "platform/files.h"

namespace vx {

// Nothing in the bytes tells a header from an element, so the caller must know from its position
// which one to decode. Bytes 05 00 03 00 01 00 give row 5 with 3 and 1: four elements follow in an
// active file, three in a plan file.
PlanMatrixHeader plan_matrix_header(const uint8_t* rec) {
    return {get_word(rec + PLAN_MATRIX_ROW_AT), get_word(rec + PLAN_MATRIX_COUNT_AT), get_word(rec + PLAN_MATRIX_NEGATIVE_AT)};
}

PlanMatrixElement plan_matrix_element(const uint8_t* rec) {
    ProgramSingle single;
    std::memcpy(single.data(), rec + PLAN_MATRIX_VALUE_AT, single.size());
    return {get_word(rec + PLAN_MATRIX_COLUMN_AT), from_program_single(single)};
}

// The source holds a reference, so the file must outlive every reader using it.
PlanMatrixReader::RecordSource PlanMatrixReader::from_file(const RecordFile& file) {
    return [&file](int n, PlanMatrixRecord& rec) { return file.read_record(n, rec); };
}

PlanMatrixReader::RecordSource PlanMatrixReader::from_bytes(std::span<const uint8_t> bytes) {
    // Only the span is copied; the bytes must stay alive as long as the source.
    return [bytes](int n, PlanMatrixRecord& rec) {
        // Cleared before the range check, so a missing record decodes as zeros instead of
        // repeating the previous one.
        rec.fill(0);
        const size_t at = static_cast<size_t>(n - 1) * PLAN_MATRIX_RECORD_LENGTH;
        if (n < 1 || at + PLAN_MATRIX_RECORD_LENGTH > bytes.size()) return false;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), PLAN_MATRIX_RECORD_LENGTH, rec.begin());
        return true;
    };
}

// The number advances even when the record is not there.
bool PlanMatrixReader::read_next() { return source_(next_++, rec_); }

bool PlanMatrixReader::next_header(PlanMatrixHeader& header) {
    const bool there = read_next();
    header = plan_matrix_header(rec_.data());
    return there;
}

bool PlanMatrixReader::next_element(PlanMatrixElement& element) {
    const bool there = read_next();
    element = plan_matrix_element(rec_.data());
    return there;
}

void PlanMatrixWriter::begin_row() {
    // Reserves the header's record, since its counts are known only after the elements: with next_
    // at 1, two elements go to 2 and 3, then end_row fills 1.
    header_at_ = next_++;
    elements_ = 0;
    negative_ = 0;
}

void PlanMatrixWriter::element(int16_t column, float value) {
    ++elements_;
    if (value < 0) ++negative_;
    put_word(rec_.data() + PLAN_MATRIX_COLUMN_AT, column);
    const ProgramSingle single = to_program_single(value);
    std::memcpy(rec_.data() + PLAN_MATRIX_VALUE_AT, single.data(), single.size());
    file_.write_record(next_++, rec_);
}

void PlanMatrixWriter::end_row(int16_t row) {
    put_word(rec_.data() + PLAN_MATRIX_ROW_AT, row);
    if (kind_ == PlanMatrixKind::active) {
        // Five elements, two of them negative, are stored as 3 and 2.
        put_word(rec_.data() + PLAN_MATRIX_COUNT_AT, static_cast<int16_t>(elements_ - negative_));
        put_word(rec_.data() + PLAN_MATRIX_NEGATIVE_AT, static_cast<int16_t>(negative_));
    } else {
        // bytes 4-5 keep the last element's
        put_word(rec_.data() + PLAN_MATRIX_COUNT_AT, static_cast<int16_t>(elements_));
    }
    file_.write_record(header_at_, rec_);
}

// Hands the reserved number back, so the next header or the end record takes it.
void PlanMatrixWriter::skip_row() { next_ = header_at_; }

void PlanMatrixWriter::finish() {
    // A plan file's end record keeps bytes 4-5 from the buffer.
    if (kind_ == PlanMatrixKind::active) rec_.fill(0);
    put_word(rec_.data() + PLAN_MATRIX_ROW_AT, PLAN_MATRIX_END_ROW);
    put_word(rec_.data() + PLAN_MATRIX_COUNT_AT, 0);
    file_.write_record(next_, rec_);
}

}  // namespace vx
