// The solution records of VX.DTA read back (see solution_records.h).
#include "common/solution_records.h"

#include "common/listfile.h"
#include "platform/errors.h"

namespace vx {

// Parses into a local result and hands it over only at the end, so after a false return `records`
// is empty, whatever it held before.
bool read_solution_records(std::string_view text, SolutionRecords& records, std::string& reason) {
    records = SolutionRecords{};
    std::string clean(text);
    // The solution records stand behind the generator's own end line, so a 1Ah can occur mid-text;
    // as a newline it merely separates items.
    for (char& c : clean)
        if (c == '\x1A') c = '\n';
    ListReader in;
    in.open_text(std::move(clean));
    SolutionRecords got;
    try {
        if (in.at_end()) {
            reason = "the data file is empty";
            return false;
        }
        const long m = in.read_integer();
        const long n = in.read_integer();
        (void)in.read_integer();
        if (m < 0 || n < 0) {
            reason = "the data file's counts are negative";
            return false;
        }
        // One slot extra lets the file's 1-based index be used directly: m = 3 gives rows[0] to
        // rows[3].
        got.rows.resize(static_cast<size_t>(m) + 1);
        got.columns.resize(static_cast<size_t>(n) + 1);
        bool any = false;
        while (!in.at_end()) {
            // Four items are taken whatever the kind, which keeps the reading in step across the
            // generator's records.
            const long kind = in.read_integer();
            const long index = in.read_integer();
            const float a = in.read_single();
            const float b = in.read_single();
            if (kind == SOLUTION_COLUMN || kind == SOLUTION_ROW) {
                const size_t limit = kind == SOLUTION_COLUMN ? got.columns.size() : got.rows.size();
                // With n = 5 the limit is 6: indexes 1 to 5 pass, 0 and 6 refuse the whole file.
                if (index < 1 || static_cast<size_t>(index) >= limit) {
                    reason = "a solution record names " + std::string(kind == SOLUTION_COLUMN ? "column " : "row ") +
                             std::to_string(index) + ", beyond the model";
                    return false;
                }
                // A repeated index overwrites the earlier record.
                if (kind == SOLUTION_COLUMN) got.columns[static_cast<size_t>(index)] = {true, a, b};
                else got.rows[static_cast<size_t>(index)] = {true, a, b};
                any = true;
            }
        }
        if (!any) {
            reason = "the data file holds no solution records";
            return false;
        }
    } catch (const RuntimeError& e) {
        reason = "the data file cannot be read (run-time error " + std::to_string(e.number) + ")";
        return false;
    }
    records = std::move(got);
    return true;
}

}  // namespace vx
