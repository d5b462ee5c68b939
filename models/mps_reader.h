// The MPS reader: a linear-programming model in the LP ecosystem's standard
// form, read whole into an MpsModel or refused with the file, the line and
// the reason. Nothing is half-read: on refusal the model given is left empty.
//
// One reader takes both forms, and reads a file in one of them. A data line
// is split at blanks (free form) and cut into the fixed-form fields (columns
// 2-3, 5-12, 15-22, 25-36, 40-47, 50-61; a number in field 4 may run on to
// column 39, one in field 6 past column 61 to its end; a '$' at the start of
// field 3 or 5 starts a comment that runs to the line's end). Until a line
// reads in only one of the two forms, each line is read by the form that
// reads it (the free one where both do); from that line on, the file is in
// that form and every further line is read by it alone. Names with blanks,
// blank names and '$' comments are therefore fixed form only. In fixed form a
// blank column name in COLUMNS, and a blank set name in RHS, RANGES and
// BOUNDS, is the name of the line before (a first blank set name is the
// unnamed set); in free form an RHS or RANGES line without a set name is in
// the set of the line before. A model whose bytes start with the gzip magic
// (1Fh 8Bh) is inflated through zlib first. The model is read as it arrives,
// a line at a time: a refusal comes at the first bad line, with nothing after
// it read, and what is held is the model read so far and one line. Plain or
// inflated, a model of more than MPS_MAX_MODEL_BYTES before its ENDATA, or a
// line of more than MPS_MAX_LINE_BYTES, is refused at the line it reached.
//
// Sections, in the usual meaning:
//   NAME [name]
//   OBJSENSE [MAX|MIN|MAXIMIZE|MINIMIZE]  the sense on the same line or on the next
//   ROWS      N (objective; the first one, further N rows are free rows), L, G, E
//   COLUMNS   column row value [row value]; MARKER lines 'INTORG' / 'INTEND'
//   RHS       [set] row value [row value]; on the objective row: the objective
//             gets the constant minus that value
//   RANGES    [set] row value [row value]: L row [b-|R|, b], G row [b, b+|R|],
//             E row [b, b+R] for R > 0, [b+R, b] for R < 0; a range on a free
//             row means nothing: it is ignored, with a warning
//   BOUNDS    type [set] column [value]: UP, LO, FX, FR, MI, PL, BV, LI, UI;
//             UP (and UI) with a negative value on a column whose lower bound
//             is 0 also make the lower bound minus infinity
//   ENDATA
// Lines starting with '*' are comments; blank lines are skipped. A bound
// value of magnitude 1E+30 or more means no bound. Defaults: lower bound 0,
// upper bound infinity; a column between INTORG and INTEND starts with the
// bounds [0, 1] instead, which its BOUNDS lines change one at a time.
// Names may be of any length and hold any printable character, quotes too:
// the model keeps them whole (the system's own records hold shorter ones, see
// models/plan_import.h).
//
// Refused: a file that is empty, not text, or lacks ROWS, COLUMNS or ENDATA;
// an unknown section or row type; a duplicate row; an unknown row or column;
// a column that comes back after others; an entry, right-hand side or range
// given twice; a second RHS, RANGES or BOUNDS set; a number that is not one;
// a name holding a control byte; a line that the file's form cannot read; and
// more than `name_limit` rows and columns (free rows other than the objective
// not counted), the names the system has room for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The longest name the system's own records keep: the name field of a
// carried list entry. A model's names may be longer.
inline constexpr size_t MPS_NAME_WIDTH = 32;
// Rows and columns together that the name table holds.
inline constexpr int MPS_NAME_LIMIT = 800;
// The most text a model may hold before its ENDATA (plain or inflated), and
// the longest line.
inline constexpr size_t MPS_MAX_MODEL_BYTES = size_t{256} << 20;
inline constexpr size_t MPS_MAX_LINE_BYTES = size_t{64} << 10;
// A bound at or beyond this magnitude is no bound.
inline constexpr double MPS_INFINITE_BOUND = 1E+30;
inline constexpr double MPS_INFINITY = std::numeric_limits<double>::infinity();

enum class MpsRowKind : char { free = 'N', less = 'L', greater = 'G', equal = 'E' };
enum class MpsSense : int8_t { unset = 0, minimize = 1, maximize = 2 };

struct MpsRow {
    std::string name;
    MpsRowKind kind = MpsRowKind::free;
    double rhs = 0;          // the right-hand side b
    bool ranged = false;     // a RANGES entry was given
    double range = 0;        // R as given (sign kept)
    // The interval the row's activity must lie in: [lower, upper], infinite
    // where there is no limit (derived from kind, rhs and range).
    double lower() const;
    double upper() const;
};

struct MpsEntry {
    int row = 0;      // index into MpsModel::rows
    double value = 0;
};

struct MpsColumn {
    std::string name;
    bool integer = false;        // between INTORG and INTEND, or BV, LI, UI
    double cost = 0;             // coefficient in the objective row
    double lower = 0;            // -MPS_INFINITY: none
    double upper = MPS_INFINITY; // MPS_INFINITY: none
    std::vector<MpsEntry> entries;  // constraint and free rows, in the file's order
};

struct MpsModel {
    std::string name;
    MpsSense sense = MpsSense::unset;
    int objective = -1;             // index of the objective row in rows, -1 = none
    double objective_constant = 0;  // minus the right-hand side of the objective row
    std::vector<MpsRow> rows;       // every row of ROWS, the objective included
    std::vector<MpsColumn> columns;
    // What the reader passed over, each "FILE:LINE: warning: REASON", for
    // standard error (a range on a free row).
    std::vector<std::string> warnings;
};

struct MpsError {
    std::string file;
    int line = 0;        // 1 for the first line; the line that could not be read
    std::string reason;
    bool beyond_limit = false;  // the model has more names than the system holds: too large, not bad
    // "FILE:LINE: REASON"
    std::string text() const;
};

// Reads a model from its bytes (gzip-compressed or plain). `file` names it in
// errors. Returns false with `error` set, and `model` left empty, on refusal.
bool mps_read_bytes(std::string_view bytes, const std::string& file, MpsModel& model, MpsError& error,
                    int name_limit = MPS_NAME_LIMIT);

// Where a model's bytes come from: fills the buffer given with up to `size`
// bytes and returns how many, 0 at the end, or -1 when the file cannot be read.
using MpsSource = std::function<long(char* buffer, size_t size)>;

// Reads a model from `source`, taking only what it needs: nothing after the
// first bad line or after ENDATA (a compressed model is inflated to its end,
// to be found whole, but not kept).
bool mps_read_source(const MpsSource& source, const std::string& file, MpsModel& model, MpsError& error,
                     int name_limit = MPS_NAME_LIMIT);

// The model in free MPS form, as mps_read_bytes reads it back (every section
// that the model needs, OBJSENSE MAX for a maximized model, ENDATA). Names with blanks
// cannot be written in free form: they are written with each blank as '_',
// and with '~' and a number where that would meet another row's or column's name.
std::string mps_write_free(const MpsModel& model);

}  // namespace vx
