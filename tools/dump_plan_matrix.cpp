// `vx dump FILE.MT` and `vx dump VX.MTC`: a plan matrix file or the active
// matrix file as text, record by record: each row header with its counts,
// its elements (column and value, with the single's bytes), the end record,
// and how many records of an earlier, longer file lie behind it. The layout
// and its reader: common/plan_matrix_file.h.
#include <algorithm>
#include <string>

#include "common/numforms.h"
#include "common/plan_matrix_file.h"
#include "tools/dump.h"

namespace vx {

int dump_plan_matrix_file(const std::vector<uint8_t>& bytes, bool active, std::ostream& out) {
    const PlanMatrixKind kind = active ? PlanMatrixKind::active : PlanMatrixKind::plan;
    const size_t count = bytes.size() / PLAN_MATRIX_RECORD_LENGTH;
    out << (active ? "active matrix file" : "plan matrix file") << ", " << count << " records of 6 bytes";
    if (bytes.size() % PLAN_MATRIX_RECORD_LENGTH != 0)
        out << " and " << bytes.size() % PLAN_MATRIX_RECORD_LENGTH << " bytes more";
    out << '\n';
    PlanMatrixReader reader(PlanMatrixReader::from_bytes(bytes));
    PlanMatrixHeader header;
    while (reader.next_header(header)) {
        const uint8_t* rec = reader.record().data();
        out << "record " << reader.record_number() << ": ";
        if (header.is_end()) {
            out << "end";
            if (!active) out << "  [bytes 4-5: " << hex_bytes(rec + PLAN_MATRIX_NEGATIVE_AT, 2) << "]";
            out << '\n';
            const size_t behind = count - static_cast<size_t>(reader.record_number());
            if (behind > 0) out << "behind the end: " << behind << " records\n";
            return 0;
        }
        out << "row " << header.row << ", ";
        if (active) {
            out << header.count << " not negative, " << header.negative << " negative\n";
        } else {
            out << header.count << " elements  [bytes 4-5: " << hex_bytes(rec + PLAN_MATRIX_NEGATIVE_AT, 2) << "]\n";
        }
        const int elements = std::max(header.elements(kind), 0);
        PlanMatrixElement element;
        for (int e = 0; e < elements && reader.next_element(element); ++e) {
            out << "record " << reader.record_number() << ":   column " << element.column << " ="
                << number_text(element.value) << "  ["
                << hex_bytes(reader.record().data() + PLAN_MATRIX_VALUE_AT, 4) << "]\n";
        }
    }
    out << "damaged: no end record\n";
    return 1;
}

}  // namespace vx
