/*
 * Decodes the header words and validates the row table and the entry slots, working on bytes the
 * caller has already read. The checks depend on their order: the row table must pass first,
 * because the entry check turns its words into slot positions and relies on the last one matching
 * the header's count. Each check stops at the first fault it meets.
 */
#include "matrix/matrix_file.h"

namespace vx {

namespace {

int unsigned_word(const uint8_t* p) { return p[0] | (p[1] << 8); }

}  // namespace

MatrixHeader matrix_read_header(std::span<const uint8_t, MATRIX_HEADER_SIZE> bytes) {
    MatrixHeader h;
    h.reserved = unsigned_word(&bytes[0]);
    h.rows = unsigned_word(&bytes[2]);
    h.columns = unsigned_word(&bytes[4]);
    h.entries = unsigned_word(&bytes[6]);
    return h;
}

std::string matrix_check_row_table(const MatrixHeader& header, const std::vector<int>& row_table) {
    if (header.entries > MATRIX_ENTRY_LIMIT)
        return "entry count " + std::to_string(header.entries) + " beyond " + std::to_string(MATRIX_ENTRY_LIMIT);
    // Past this test the table has at least one word, so reading word 0 and the last word below is
    // valid.
    if (row_table.size() != static_cast<size_t>(header.rows) + 1) return "row table of the wrong length";
    if (row_table[0] != 0) return "row table word 0 is " + std::to_string(row_table[0]) + ", not 0";
    for (size_t k = 1; k < row_table.size(); ++k)
        if (row_table[k] < row_table[k - 1])
            return "row table word " + std::to_string(k) + " is below word " + std::to_string(k - 1);
    if (row_table.back() != header.entries)
        return "row table ends at " + std::to_string(row_table.back()) + ", header says " +
               std::to_string(header.entries) + " entries";
    return {};
}

std::string matrix_check_entries(const MatrixHeader& header, const std::vector<int>& row_table,
                                 std::span<const uint8_t> slots) {
    if (slots.size() < static_cast<size_t>(header.entries) * MATRIX_SLOT_SIZE) return "entries cut short";
    // walk every row's entries in turn
    for (size_t k = 1; k < row_table.size(); ++k) {
        int previous = 0;
        // With row table 0, 2, 5 the second row owns entries 3 to 5, which lie at bytes 20 to 49
        // of `slots`.
        for (int e = row_table[k - 1] + 1; e <= row_table[k]; ++e) {
            const uint8_t* p = &slots[static_cast<size_t>(e - 1) * MATRIX_SLOT_SIZE];
            const int column = unsigned_word(p);
            if (column < 1 || column > header.columns)
                return "entry " + std::to_string(e) + " has column number " + std::to_string(column);
            // Equality is refused too, so a column appears at most once in a row; starting from 0
            // lets any first column pass.
            if (column <= previous)
                return "entry " + std::to_string(e) + " is out of column order in row number " + std::to_string(k);
            previous = column;
        }
    }
    return {};
}

}  // namespace vx
