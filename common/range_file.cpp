/*
 * Turns the sensitivity ranges into list-form text and back. The writer puts out the counts line,
 * the column records, the row records and the end line; the reader takes the items of each record
 * in the same order, so a change to one side needs the same change in the other. The reader fills
 * a record of its own and hands it over only when the whole text has passed the checks.
 */
#include "common/range_file.h"

#include <cmath>

#include "common/listfile.h"
#include "platform/errors.h"

namespace vx {

namespace {

// Brings a number into [-RANGE_NONE, RANGE_NONE], so that an infinity is written as the no-limit
// number and passes the reader's finite check. The tests are negated so that a NaN, which fails
// every comparison, leaves at the first one as -RANGE_NONE.
double kept(double v) {
    if (!(v > -RANGE_NONE)) return -RANGE_NONE;
    if (!(v < RANGE_NONE)) return RANGE_NONE;
    return v;
}

}  // namespace

std::string range_file_text(const RangeFile& r) {
    std::string out = list_record_line({static_cast<long>(r.rows), static_cast<long>(r.columns), r.degenerate ? 1L : 0L}) + "\r\n";
    for (const RangeLine& c : r.column_ranges)
        out += list_record_line({RANGE_COLUMN, static_cast<long>(c.index), c.value, kept(c.lower.limit), kept(c.upper.limit),
                                 static_cast<long>(c.lower.variable), static_cast<long>(c.upper.variable),
                                 kept(c.lower.objective), kept(c.upper.objective)}) + "\r\n";
    for (const RangeLine& w : r.row_ranges)
        out += list_record_line({RANGE_ROW, static_cast<long>(w.index), w.value, kept(w.lower.limit), kept(w.upper.limit),
                                 static_cast<long>(w.lower.variable), static_cast<long>(w.upper.variable),
                                 kept(w.lower.objective), kept(w.upper.objective), w.dual}) + "\r\n";
    return out + "\x1A\r\n";
}

bool range_file_from_text(std::string text, RangeFile& ranges) {
    ranges = RangeFile{};
    RangeFile got;
    try {
        ListReader in;
        in.open_text(std::move(text));
        const long m = in.read_integer();
        const long n = in.read_integer();
        const long degenerate = in.read_integer();
        if (m < 0 || n < 0 || (degenerate != 0 && degenerate != 1)) return false;
        got.rows = static_cast<int16_t>(m);
        got.columns = static_cast<int16_t>(n);
        got.degenerate = degenerate == 1;
        // walk through the records: columns, then rows
        while (!in.at_end()) {
            const long kind = in.read_integer();
            const long index = in.read_integer();
            // With m = 2 and n = 5, index 4 passes in a column record and is refused in a row
            // record.
            if ((kind != RANGE_COLUMN && kind != RANGE_ROW) || index < 1 || index > (kind == RANGE_ROW ? m : n))
                return false;
            RangeLine line;
            line.index = static_cast<int16_t>(index);
            line.value = in.read_double();
            line.lower.limit = in.read_double();
            line.upper.limit = in.read_double();
            const long v_lo = in.read_integer();
            const long v_hi = in.read_integer();
            line.lower.objective = in.read_double();
            line.upper.objective = in.read_double();
            // Only a row record has this tenth item; reading it for a column would take the next
            // record's kind.
            if (kind == RANGE_ROW) line.dual = in.read_double();
            // Checked as long, before the cast to int16_t could wrap a large number into the
            // allowed span.
            for (const long v : {v_lo, v_hi})
                if (v < -m || v > n) return false;
            line.lower.variable = static_cast<int16_t>(v_lo);
            line.upper.variable = static_cast<int16_t>(v_hi);
            for (const double x : {line.value, line.lower.limit, line.upper.limit, line.lower.objective,
                                   line.upper.objective, line.dual})
                if (!std::isfinite(x)) return false;
            // Equal ends pass: an interval may be a single point.
            if (line.lower.limit > line.upper.limit) return false;
            (kind == RANGE_ROW ? got.row_ranges : got.column_ranges).push_back(line);
        }
    } catch (const RuntimeError&) {
        return false;
    }
    ranges = std::move(got);
    return true;
}

}  // namespace vx
