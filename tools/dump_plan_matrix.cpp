// `vx dump FILE.MT` and `vx dump VX.MTC`: a plan matrix file or the active
// matrix file as text, record by record: each row header with its counts,
// its elements (column and value, with the single's bytes), the end record,
// and how many records of an earlier, longer file lie behind it.
#include <string>

#include "common/numforms.h"
#include "tools/dump.h"

namespace vx {

namespace {

constexpr size_t RECORD_LENGTH = 6;
constexpr int16_t END_ROW = 9999;

}  // namespace

int dump_plan_matrix_file(const std::vector<uint8_t>& bytes, bool active, std::ostream& out) {
    const size_t count = bytes.size() / RECORD_LENGTH;
    out << (active ? "active matrix file" : "plan matrix file") << ", " << count << " records of 6 bytes";
    if (bytes.size() % RECORD_LENGTH != 0) out << " and " << bytes.size() % RECORD_LENGTH << " bytes more";
    out << '\n';
    size_t n = 0;
    while (n < count) {
        const uint8_t* rec = bytes.data() + n * RECORD_LENGTH;
        const int16_t row = get_word(rec);
        const int16_t first = get_word(rec + 2);
        const int16_t second = get_word(rec + 4);
        out << "record " << n + 1 << ": ";
        if (row == END_ROW) {
            out << "end";
            if (!active) out << "  [bytes 4-5: " << hex_bytes(rec + 4, 2) << "]";
            out << '\n';
            ++n;
            if (n < count) out << "behind the end: " << count - n << " records\n";
            return 0;
        }
        int elements = active ? first + second : first;
        out << "row " << row << ", ";
        if (active) {
            out << first << " not negative, " << second << " negative\n";
        } else {
            out << first << " elements  [bytes 4-5: " << hex_bytes(rec + 4, 2) << "]\n";
        }
        ++n;
        if (elements < 0) elements = 0;
        for (int e = 0; e < elements && n < count; ++e, ++n) {
            const uint8_t* el = bytes.data() + n * RECORD_LENGTH;
            const ProgramSingle single = {el[2], el[3], el[4], el[5]};
            out << "record " << n + 1 << ":   column " << get_word(el) << " ="
                << number_text(from_program_single(single)) << "  [" << hex_bytes(el + 2, 4) << "]\n";
        }
    }
    out << "damaged: no end record\n";
    return 1;
}

}  // namespace vx
