/*
 * Turns the number list of VX.BAS into a BasisFile, all or nothing. The counts come first and size
 * the status arrays, then records are checked one at a time into a local copy, which reaches the
 * caller only after the last one passes.
 */
#include "common/basis_file.h"

#include <cmath>

#include "common/listfile.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace vx {

bool basis_file_from_text(std::string text, BasisFile& basis) {
    basis = BasisFile{};
    BasisFile got;
    try {
        ListReader in;
        in.open_text(std::move(text));
        const long m = in.read_integer();
        const long n = in.read_integer();
        if (m < 0 || n < 0) return false;
        got.rows = static_cast<int16_t>(m);
        got.columns = static_cast<int16_t>(n);
        // Slot 0 is spare, so file indices apply directly: m = 3 gives slots 0 to 3. Rows without
        // a record stay 0.
        got.row_status.assign(static_cast<size_t>(m) + 1, 0);
        got.column_status.assign(static_cast<size_t>(n) + 1, 0);
        // walk through the records: statuses, then the shortfalls
        while (!in.at_end()) {
            const long kind = in.read_integer();
            const long index = in.read_integer();
            const bool row = kind == BASIS_ROW || kind == BASIS_ROW_SHORTFALL;
            // With m = 2 and n = 5, index 4 fails for kind 3 but passes for kind 4.
            if (kind < BASIS_COLUMN || kind > BASIS_COLUMN_SHORTFALL || index < 1 || index > (row ? m : n))
                return false;
            if (kind == BASIS_ROW_SHORTFALL || kind == BASIS_COLUMN_SHORTFALL) {
                const double amount = in.read_double();
                // NaN would pass the sign test alone.
                if (!std::isfinite(amount) || amount < 0) return false;
                got.shortfalls.push_back({row, static_cast<int16_t>(index), amount});
                continue;
            }
            // A repeated index overwrites the earlier status.
            const long status = in.read_integer();
            if (status < BASIS_AT_LOWER || status > BASIS_AT_UPPER) return false;
            (row ? got.row_status : got.column_status)[static_cast<size_t>(index)] = static_cast<int16_t>(status);
        }
    } catch (const RuntimeError&) {
        return false;
    }
    basis = std::move(got);
    return true;
}

bool read_basis_file(std::string_view dos_name, BasisFile& basis) {
    // Needed here too, since a missing file returns before the parser clears it.
    basis = BasisFile{};
    try {
        if (!file_exists(dos_name)) return false;
        return basis_file_from_text(read_whole_file(dos_name), basis);
    } catch (const RuntimeError&) {
        return false;
    }
}

}  // namespace vx
