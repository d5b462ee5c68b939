// `vx dump VX.MAT [--ieee|--program]`: the matrix store file as text: header,
// row table and every entry by row and column. The file does not say which
// value encoding it holds; --ieee (the default, coprocessor flag 1) or
// --program chooses how the values are read.
#include <iostream>
#include <span>
#include <string>

#include "common/numforms.h"
#include "matrix/matrix_file.h"
#include "matrix/value_codec.h"
#include "tools/dump.h"

namespace vx {

// Returns 0 for a file that passes each check, 1 for a damaged one and EXIT_USAGE for an unknown
// option; with both options given, the last one counts. Damage is reported where it is found,
// after whatever could be printed up to there.
int dump_matrix_file(const std::vector<uint8_t>& bytes, const Args& options, std::ostream& out) {
    bool ieee = true;
    for (const std::string& option : options) {
        if (option == "--ieee") {
            ieee = true;
        } else if (option == "--program") {
            ieee = false;
        } else {
            std::cerr << "usage: vx dump FILE.MAT [--ieee|--program]\n";
            return EXIT_USAGE;
        }
    }
    out << "matrix store file, " << bytes.size() << " bytes, values read as "
        << (ieee ? "IEEE doubles" : "program doubles") << '\n';
    if (bytes.size() < static_cast<size_t>(MATRIX_HEADER_SIZE)) {
        out << "damaged: too short for the 8-byte header\n";
        return 1;
    }
    const MatrixHeader header = matrix_read_header(std::span<const uint8_t, MATRIX_HEADER_SIZE>(bytes.data(), 8));
    out << "header: reserved " << header.reserved << ", rows " << header.rows << ", columns " << header.columns
        << ", entries " << header.entries << '\n';

    // The table has one word more than there are rows: 3 rows give 8 + 2 * 4 = 16 bytes before the
    // entries can begin.
    const size_t table_end = static_cast<size_t>(MATRIX_HEADER_SIZE + 2 * (header.rows + 1));
    if (bytes.size() < table_end) {
        out << "damaged: too short for a row table of " << header.rows + 1 << " words\n";
        return 1;
    }
    std::vector<int> row_table(static_cast<size_t>(header.rows) + 1);
    out << "row table:";
    for (size_t k = 0; k < row_table.size(); ++k) {
        const size_t at = MATRIX_HEADER_SIZE + 2 * k;
        // Words are stored low byte first: 02 01 is 258.
        row_table[k] = bytes[at] | (bytes[at + 1] << 8);
        out << ' ' << row_table[k];
    }
    out << '\n';
    // The loop over the rows takes its entry numbers from this table, so a faulty table ends the
    // dump here.
    const std::string table_fault = matrix_check_row_table(header, row_table);
    if (!table_fault.empty()) {
        out << "damaged: " << table_fault << '\n';
        return 1;
    }

    // entries, as far as the file holds them
    const uint64_t first = matrix_slot_offset(header.rows, 1);
    // Whole slots only, a cut-off last one is not counted. The comparison keeps the unsigned
    // subtraction from wrapping when the file ends before the first slot.
    const size_t present =
        bytes.size() > first ? static_cast<size_t>((bytes.size() - first) / MATRIX_SLOT_SIZE) : 0;
    for (int k = 1; k <= header.rows; ++k) {
        // Each table word is the number of the last entry of its row, counted from 1. A table 0 2
        // 2 5 gives row 0 entries 1 to 2, row 1 none (from 3 to 2, skipped) and row 2 entries 3 to
        // 5.
        const int from = row_table[k - 1] + 1;
        const int to = row_table[k];
        if (from > to) continue;
        out << "row " << k - 1 << ": entries " << from << " to " << to << '\n';
        // Stops at the last slot present, so a file cut short still shows the entries it has.
        for (int e = from; e <= to && static_cast<size_t>(e) <= present; ++e) {
            // A slot is the column word followed by the eight value bytes. The column is stored
            // counting from 1 and shown both ways; the raw bytes are printed too, as the value
            // depends on the encoding chosen.
            const uint8_t* p = &bytes[first + static_cast<size_t>(e - 1) * MATRIX_SLOT_SIZE];
            const int column = p[0] | (p[1] << 8);
            const uint64_t bits = load_value_bits(p + 2);
            const double value = ieee ? ieee_value_out(bits) : program_bits_to_double(bits);
            out << "  entry " << e << ": column " << column - 1 << " (number " << column << ") ="
                << number_text(value) << "  [" << hex_bytes(p + 2, 8) << "]\n";
        }
    }
    if (static_cast<size_t>(header.entries) > present) {
        out << "damaged: the file holds " << present << " of " << header.entries << " entries\n";
        return 1;
    }
    // Without entries `first` may lie behind the end of the bytes, so no span is made from it.
    if (header.entries == 0) return 0;
    // The span stays within the bytes because the count was compared with the slots present just
    // before.
    const std::string entry_fault = matrix_check_entries(
        header, row_table,
        std::span<const uint8_t>(bytes.data() + first, static_cast<size_t>(header.entries) * MATRIX_SLOT_SIZE));
    if (!entry_fault.empty()) {
        out << "damaged: " << entry_fault << '\n';
        return 1;
    }
    return 0;
}

}  // namespace vx
