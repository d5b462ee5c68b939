// VX.MAT, the matrix store's file: opened with the shape its header names
// (under a service of small working memory, which the store does not use), then worked on through
// a sequence of store calls that the input's last bytes choose, closed, and
// opened again: every element must read back as it was before the close.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "matrix/matrix.h"
#include "tools/install_service.h"

namespace {

constexpr int16_t DRIVE_C = 2;
const std::string FILE_NAME = "C:\\VX.MAT";
constexpr size_t OPERATION_BYTES = 60;  // at most 20 calls of 3 bytes
constexpr int COMPARED_CELLS = 4096;    // the read-back check for shapes up to this size

int word_at(const uint8_t* data, size_t size, size_t at) {
    return at + 1 < size ? data[at] | (data[at + 1] << 8) : 0;
}

// Every element of a small store, row by row.
std::vector<double> elements(int16_t rows, int16_t cols) {
    std::vector<double> all;
    for (int16_t r = 0; r < rows; ++r)
        for (int16_t c = 0; c < cols; ++c) {
            double v = 0;
            vx::matrix_get(r, c, v);
            all.push_back(v);
        }
    return all;
}

void run_calls(const uint8_t* ops, size_t count, int16_t rows, int16_t cols) {
    for (size_t i = 0; i + 2 < count; i += 3) {
        const int16_t row = static_cast<int16_t>(ops[i + 1] % (rows + 1));  // one beyond: out of range
        const int16_t col = static_cast<int16_t>(ops[i + 2] % (cols + 1));
        const double value = static_cast<double>(static_cast<int8_t>(ops[i + 2])) / 4.0;
        double got = 0;
        switch (ops[i] % 7) {
        case 0: vx::matrix_get(row, col, got); break;
        case 1: vx::matrix_put(row, col, value); break;
        case 2: vx::matrix_negate(row, col, got); break;
        case 3: vx::matrix_subtract(row, col, value); break;
        case 4: {
            int16_t c = -1;
            for (int n = 0; n <= cols; ++n) {
                vx::matrix_next(row, c, got);
                if (c < 0) break;
            }
            break;
        }
        case 5:
            if (value != 0) vx::matrix_divide_range(row, 0, col, value);
            break;
        case 6: vx::matrix_update_row(row, static_cast<int16_t>((row + 1) % rows), 0, col, value); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool small_page = [] {
        vx::ServiceImageOptions options;
        options.working_memory = 64;
        return vx::install_service_drive(vx::fuzz::drive_c(), options);
    }();
    vx::fuzz::require(small_page, "no service drive");

    // The shape of the file's header (a file too short for one: 3 x 3).
    const int header_rows = size >= 8 ? word_at(data, size, 2) : 3;
    const int header_cols = size >= 8 ? word_at(data, size, 4) : 3;
    const int16_t last_row = static_cast<int16_t>(std::clamp(header_rows, 1, 2000) - 1);
    const int16_t last_col = static_cast<int16_t>(std::clamp(header_cols, 1, 2000) - 1);
    const int16_t rows = static_cast<int16_t>(last_row + 1);
    const int16_t cols = static_cast<int16_t>(last_col + 1);
    const size_t op_count = std::min(size, OPERATION_BYTES);

    vx::fuzz::put_file("VX.MAT", data, size);
    vx::matrix_set_overflow_action(nullptr);
    vx::fuzz::reading([&] {
        int16_t status = 0;
        vx::matrix_open(DRIVE_C, FILE_NAME, 0.0, last_row, last_col, status);
        if (status != 0) return;
        const int entries = vx::matrix_entry_count();
        vx::fuzz::require(entries >= 0 && entries <= 32767, "an entry count beyond the store's bound");
        run_calls(data + size - op_count, op_count, rows, cols);
        const bool compare = rows * cols <= COMPARED_CELLS;
        const std::vector<double> before = compare ? elements(rows, cols) : std::vector<double>{};
        vx::matrix_close();
        vx::matrix_open(DRIVE_C, FILE_NAME, 0.0, last_row, last_col, status);
        vx::fuzz::require(status == 0, "the store does not open the file it closed");
        if (compare) vx::fuzz::require(elements(rows, cols) == before, "an element changed across close and open");
    });
    vx::matrix_close();
    return 0;
}
