// A plan read back as an MPS model (see plan_export.h).
#include "models/plan_export.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <span>

#include "common/codes.h"
#include "common/listfile.h"
#include "common/plan_matrix_file.h"
#include "platform/beneath.h"
#include "platform/errors.h"

namespace vx {

namespace fs = std::filesystem;

// The plan's list and matrix files as an MPS model.
// `names` (when given) are used only when they name every column of the
// plan, and the objective then gets the import's constant back.
namespace {

// A file of the plan, read beneath `root` without following a link; an empty
// root reads it beneath its own folder.
bool read_plan_file(const fs::path& root, const fs::path& path, std::string& bytes, std::string& error) {
    // A bare file name has an empty parent_path, so "." stands in as the folder to read beneath.
    if (root.empty()) return read_beneath(path.parent_path().empty() ? fs::path(".") : path.parent_path(),
                                          path.filename(), bytes, error);
    // lexically_relative works on the text of the two paths alone and resolves no links, so both
    // must be spelt from the same starting point: root "plans" and path "plans/P0001.DBS" give
    // "P0001.DBS".
    return read_beneath(root, path.lexically_relative(root), bytes, error);
}

}  // namespace

// Builds the model in the local `m` and moves it to `model` at the very end, so a false return
// leaves the caller's model as it was. The list file has to be read first: it sets the row and
// column counts and the objective index that the matrix loop checks against and sorts by.
bool plan_as_model(const fs::path& list_path, const fs::path& matrix_path, const ShownNames* names, MpsModel& model,
                   std::string& error, const fs::path& root) {
    std::string list, matrix, why;
    if (!read_plan_file(root, list_path, list, why) || !read_plan_file(root, matrix_path, matrix, why)) {
        error = "the plan's files " + list_path.string() + " and " + matrix_path.string() + " cannot be read (" +
                why + ")";
        return false;
    }
    ListReader in;
    in.open_text(list);
    MpsModel m;
    try {
        const long rows = in.read_integer();
        const long cols = in.read_integer();
        const long extent = in.read_integer();
        // The extent is the highest column number the bound lines reach, so it cannot exceed the
        // column count.
        if (rows < 0 || cols < 0 || extent < 0 || extent > cols) {
            error = list_path.string() + ": the counts are not those of a plan";
            return false;
        }
        for (long i = 0; i < rows; ++i) {
            MpsRow r;
            // List items come strictly in sequence, so all four are read for each row, even where
            // the row type leaves `upper` unused.
            const std::string system_name = in.read_text();
            const long type = in.read_integer();
            const float lower = in.read_single();
            const float upper = in.read_single();
            r.name = names != nullptr ? names->row(system_name) : system_name;
            switch (type) {
                case ROW_LE: r.kind = MpsRowKind::less; r.rhs = lower; break;
                case ROW_GE: r.kind = MpsRowKind::greater; r.rhs = lower; break;
                case ROW_EQ:
                case ROW_EQ_LABELLED: r.kind = MpsRowKind::equal; r.rhs = lower; break;
                case ROW_RANGE:
                    r.kind = MpsRowKind::greater;
                    r.rhs = lower;
                    r.ranged = true;
                    // A range row becomes a greater row with a width: limits 10 and 25 give rhs 10
                    // and range 15. Widening both limits before subtracting keeps the difference
                    // from being rounded to single precision.
                    r.range = static_cast<double>(upper) - static_cast<double>(lower);
                    break;
                default: r.kind = MpsRowKind::free;
            }
            // The first objective row wins; a later one stays a free row, and its elements are
            // kept as ordinary entries.
            if ((type == ROW_MAXIMIZE || type == ROW_MINIMIZE) && m.objective < 0) {
                m.objective = static_cast<int>(i);
                m.sense = type == ROW_MAXIMIZE ? MpsSense::maximize : MpsSense::minimize;
            }
            m.rows.push_back(r);
        }
        // One unknown column abandons the names altogether. Rows in `m` already carry translated
        // names by then, so the work starts again from the files instead of mixing two namings;
        // with null names the test cannot fire again, so the retry happens at most once.
        for (long j = 0; j < cols; ++j) {
            MpsColumn c;
            const std::string system_name = in.read_text();
            // Names of another plan: the plan is written with its own.
            if (names != nullptr && !names->knows_column(system_name))
                return plan_as_model(list_path, matrix_path, nullptr, model, error, root);
            c.name = names != nullptr ? names->column(system_name) : system_name;
            m.columns.push_back(c);
        }
        // Bound lines may skip columns, and the line for column `extent` closes the list. With
        // extent 5 and lines for columns 2 and 5, the loop ends after two passes, and columns 1, 3
        // and 4 keep the default bounds of MpsColumn.
        for (long k = 0; k < extent && !in.at_end(); ++k) {
            const long j = in.read_integer();
            (void)in.read_integer();  // the column type
            const float lower = in.read_single();
            const float upper = in.read_single();
            if (j < 1 || j > cols) {
                error = list_path.string() + ": a bound line names column " + std::to_string(j);
                return false;
            }
            MpsColumn& c = m.columns[static_cast<size_t>(j - 1)];
            c.lower = lower;
            c.upper = upper >= PLUS_INFINITY ? MPS_INFINITY : upper;
            if (j == extent) break;
        }
    } catch (const RuntimeError& e) {
        error = list_path.string() + ": cannot be read (run-time error " + std::to_string(e.number) + ")";
        return false;
    }
    // The matrix file: a row header (row, count), then count element records.
    const size_t records = matrix.size() / PLAN_MATRIX_RECORD_LENGTH;
    // The span points into `matrix` without copying it, so that string must stay alive and
    // unchanged while the span is in use.
    PlanMatrixReader reader(PlanMatrixReader::from_bytes(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(matrix.data()), matrix.size())));
    for (;;) {
        PlanMatrixHeader header;
        // Running out of headers is a failure, even when all rows have been seen: the end record
        // alone shows that the file is complete.
        if (!reader.next_header(header)) {
            error = matrix_path.string() + ": the file ends before its end record";
            return false;
        }
        if (header.is_end()) break;
        const int row = header.row;
        const int count = header.elements(PlanMatrixKind::plan);
        // Signs are tested before the casts, since a negative number would turn into a huge
        // size_t. The last test lets the element loop read without checks: with 10 whole records
        // and record_number() at 4, a count of 6 passes and 7 is refused.
        if (row < 1 || static_cast<size_t>(row) > m.rows.size() || count < 0 ||
            static_cast<size_t>(reader.record_number()) + static_cast<size_t>(count) > records) {
            error = matrix_path.string() + ": a row header does not fit the plan";
            return false;
        }
        for (int k = 0; k < count; ++k) {
            PlanMatrixElement element;
            reader.next_element(element);  // there: the header's check above
            const int col = element.column;
            const float v = element.value;
            if (col < 1 || static_cast<size_t>(col) > m.columns.size()) {
                error = matrix_path.string() + ": an element names column " + std::to_string(col);
                return false;
            }
            MpsColumn& c = m.columns[static_cast<size_t>(col - 1)];
            // Rows are numbered from 1 in the file and from 0 in the model. As `row` is at least 1
            // here, a negative objective index matches no row, and all elements then become
            // entries.
            if (row - 1 == m.objective) c.cost = v;
            else c.entries.push_back({row - 1, v});
        }
    }
    if (names != nullptr && m.objective >= 0) m.objective_constant = names->objective_constant;
    model = std::move(m);
    return true;
}

namespace {

// A description as an MPS name: printable bytes but blanks and quotes, no
// comment mark at its start, cut to the limit; the key when nothing is left.
std::string mps_name_of(const std::string& description, const std::string& key) {
    // Order matters here. Trimming comes before the mark test, or the protecting '_' would be
    // stripped again: "*Bolts" becomes "_*Bolts". The cut comes last, so that '_' counts towards
    // the limit. A description of blanks trims to nothing and falls back to the key, "@2 #5"
    // giving "@2_#5".
    std::string out;
    for (const char c : description) {
        const unsigned char u = static_cast<unsigned char>(c);
        out += u > ' ' && u < 127 && c != '"' && c != '\'' ? c : '_';
    }
    while (!out.empty() && out.front() == '_') out.erase(out.begin());
    while (!out.empty() && out.back() == '_') out.pop_back();
    if (!out.empty() && (out.front() == '*' || out.front() == '$')) out.insert(out.begin(), '_');
    if (out.size() > EXPORT_NAME_LIMIT) out.resize(EXPORT_NAME_LIMIT);
    if (out.empty())
        for (const char c : key) out += c == ' ' ? '_' : c;
    return out;
}

// The names of one kind (rows, or columns) by their descriptions, each
// unique among them; a line of each for the comment block.
void name_by_descriptions(const std::vector<std::string*>& names, const std::vector<std::string>& shown,
                          const char* kind, std::vector<std::string>& key_lines) {
    std::set<std::string> used;
    for (size_t k = 0; k < names.size(); ++k) {
        // A copy, not a reference: the name it comes from is overwritten below, before the key
        // line is written.
        const std::string key = *names[k];
        const std::string base = mps_name_of(shown[k], key);
        std::string candidate = base;
        // Three columns described as "Oak table" become Oak_table, Oak_table~2 and Oak_table~3.
        // Each candidate is looked up afresh, so a suffix already taken by another description is
        // passed over.
        for (int n = 2; used.count(candidate) != 0; ++n) candidate = base + "~" + std::to_string(n);
        used.insert(candidate);
        *names[k] = candidate;
        std::string line = std::string(kind) + " " + candidate;
        // Pads to 50 characters so that the keys line up; a longer line gets a single blank.
        line += std::string(line.size() < 50 ? 50 - line.size() : 1, ' ') + "key " + key;
        key_lines.push_back(line);
    }
}

}  // namespace

// Expects a model that still carries the system's names, since the lookups go by them. All columns
// are checked before anything changes, so false leaves both the model and `key_lines` untouched.
// Renaming is harmless to the matrix, whose entries refer to rows by index.
bool name_by_planner(MpsModel& model, const ShownNames& names, std::vector<std::string>& key_lines) {
    for (const MpsColumn& c : model.columns)
        if (!names.knows_column(c.name)) return false;
    std::vector<std::string*> rows, columns;
    std::vector<std::string> row_shown, column_shown;
    for (MpsRow& r : model.rows) {
        const std::string shown = names.row(r.name);
        // A row without a name of its own passes an empty description, which selects the key: "
        // max: PROFIT" then gives "_max:_PROFIT", where treating it as a description would trim
        // the leading mark.
        row_shown.push_back(shown == r.name ? std::string() : shown);
        // These pointers reach into the model's vectors, which must not grow or shrink until the
        // renaming below is done.
        rows.push_back(&r.name);
    }
    for (MpsColumn& c : model.columns) {
        column_shown.push_back(names.column(c.name));
        columns.push_back(&c.name);
    }
    key_lines.push_back("the planner's names of the plan, each with its key in the system:");
    name_by_descriptions(rows, row_shown, "row   ", key_lines);
    name_by_descriptions(columns, column_shown, "column", key_lines);
    return true;
}

// Puts the lines after the first line of the text, so "NAME X", "ROWS" with one line "a" becomes
// "NAME X", "* a", "ROWS". Each entry must be free of line breaks, as the comment mark is put at
// its start alone.
std::string with_comment_lines(const std::string& mps_text, const std::vector<std::string>& lines) {
    if (lines.empty()) return mps_text;
    const size_t end = mps_text.find('\n');
    // Text without a line break is all first line: `at` is then its size, a break is added before
    // the comments, and the final substr yields nothing.
    const size_t at = end == std::string::npos ? mps_text.size() : end + 1;
    std::string out = mps_text.substr(0, at);
    if (end == std::string::npos) out += "\n";
    for (const std::string& line : lines) out += "* " + line + "\n";
    return out + mps_text.substr(at);
}

}  // namespace vx
