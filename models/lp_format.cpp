// LP-format models read through GLPK's library (see lp_format.h).
//
// One read, in the order it runs:
//   1. the text goes into an anonymous memory file, which GLPK opens by its
//      /proc/self/fd name: the model is read from the bytes the caller holds
//      (inflated, capped), never again from the path it came from;
//   2. GLPK's terminal hook collects what it prints (nothing reaches the
//      terminal), its error hook jumps back to read_with_glpk on an internal
//      error of the library (GLPK would abort the process after it);
//   3. glp_read_lp into a fresh problem object; refused: its line and reason;
//   4. the problem object is read out into the MpsModel;
//   5. the problem object and GLPK's whole environment are freed.
#include "models/lp_format.h"

#include <glpk.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace vx {

namespace {

// The objective's name when the model gives it no label, as GLPK's writer
// names it.
constexpr const char* UNLABELLED_OBJECTIVE = "obj";
// What a read of GLPK's reader leaves: 0 read, 1 refused, 2 the library failed.
constexpr int GLPK_READ = 0;
constexpr int GLPK_REFUSED = 1;
constexpr int GLPK_FAILED = 2;

// The state of one call into GLPK.
struct GlpkCall {
    std::string printed;  // everything GLPK printed, in order
    std::jmp_buf failed;  // where an internal error of the library lands
};

int collect_printed(void* info, const char* text) {
    static_cast<GlpkCall*>(info)->printed += text;
    return 1;  // not printed
}

[[noreturn]] void on_library_error(void* info) { std::longjmp(static_cast<GlpkCall*>(info)->failed, 1); }

// A limit of GLPK's problem object as the model's: +-inf where there is none,
// and where its magnitude is 1E+30 or more.
void limits_of(int type, double lb, double ub, double& lower, double& upper) {
    lower = type == GLP_LO || type == GLP_DB || type == GLP_FX ? lb : -MPS_INFINITY;
    upper = type == GLP_UP || type == GLP_DB ? ub : type == GLP_FX ? lb : MPS_INFINITY;
    if (lower <= -MPS_INFINITE_BOUND) lower = -MPS_INFINITY;
    if (upper >= MPS_INFINITE_BOUND) upper = MPS_INFINITY;
}

// The row kind, right-hand side and range that give the limits [lower,
// upper] by MpsRow::lower() and upper(), exactly where the arithmetic allows.
void set_row_limits(MpsRow& row, double lower, double upper) {
    const bool has_lower = lower != -MPS_INFINITY, has_upper = upper != MPS_INFINITY;
    if (!has_lower && !has_upper) {
        row.kind = MpsRowKind::free;
    } else if (!has_upper) {
        row.kind = MpsRowKind::greater;
        row.rhs = lower;
    } else if (!has_lower) {
        row.kind = MpsRowKind::less;
        row.rhs = upper;
    } else if (lower == upper) {
        row.kind = MpsRowKind::equal;
        row.rhs = lower;
    } else {
        const double range = upper - lower;
        row.ranged = true;
        row.range = range;
        const bool from_upper = upper - range == lower || lower + range != upper;
        row.kind = from_upper ? MpsRowKind::less : MpsRowKind::greater;
        row.rhs = from_upper ? upper : lower;
    }
}

// Step 4: the problem object GLPK read, as the model.
void model_from_glpk(glp_prob* p, MpsModel& m) {
    const int rows = glp_get_num_rows(p), cols = glp_get_num_cols(p);
    m.sense = glp_get_obj_dir(p) == GLP_MAX ? MpsSense::maximize : MpsSense::minimize;
    m.objective = 0;
    m.objective_constant = glp_get_obj_coef(p, 0);
    m.rows.resize(static_cast<size_t>(rows) + 1);
    std::unordered_set<std::string> row_names;
    for (int i = 1; i <= rows; ++i) {
        MpsRow& row = m.rows[static_cast<size_t>(i)];
        const char* name = glp_get_row_name(p, i);
        row.name = name != nullptr ? name : "r." + std::to_string(i);
        double lower = 0, upper = 0;
        limits_of(glp_get_row_type(p, i), glp_get_row_lb(p, i), glp_get_row_ub(p, i), lower, upper);
        set_row_limits(row, lower, upper);
        row_names.insert(row.name);
    }
    // The objective is a row of the model: its name must be no constraint's.
    const char* label = glp_get_obj_name(p);
    std::string objective = label != nullptr ? label : UNLABELLED_OBJECTIVE;
    for (int k = 1; row_names.count(objective) != 0; ++k)
        objective = (label != nullptr ? label : UNLABELLED_OBJECTIVE) + std::string("~") + std::to_string(k);
    m.rows[0].name = objective;
    m.rows[0].kind = MpsRowKind::free;

    std::vector<int> index(static_cast<size_t>(rows) + 1);
    std::vector<double> value(static_cast<size_t>(rows) + 1);
    m.columns.resize(static_cast<size_t>(cols));
    for (int j = 1; j <= cols; ++j) {
        MpsColumn& col = m.columns[static_cast<size_t>(j) - 1];
        const char* name = glp_get_col_name(p, j);
        col.name = name != nullptr ? name : "x." + std::to_string(j);
        col.integer = glp_get_col_kind(p, j) != GLP_CV;
        col.cost = glp_get_obj_coef(p, j);
        limits_of(glp_get_col_type(p, j), glp_get_col_lb(p, j), glp_get_col_ub(p, j), col.lower, col.upper);
        const int length = glp_get_mat_col(p, j, index.data(), value.data());
        for (int k = 1; k <= length; ++k)
            col.entries.push_back({index[static_cast<size_t>(k)], value[static_cast<size_t>(k)]});
        std::sort(col.entries.begin(), col.entries.end(),
                  [](const MpsEntry& a, const MpsEntry& b) { return a.row < b.row; });
    }
}

// Steps 2 to 5 on the file GLPK opens as `name`; `model` is filled when it
// was read. All of GLPK's state goes before this returns, however it ends.
int read_with_glpk(const char* name, GlpkCall& call, MpsModel& model) {
    glp_term_hook(collect_printed, &call);
    glp_error_hook(on_library_error, &call);
    if (setjmp(call.failed) != 0) {
        glp_free_env();
        return GLPK_FAILED;
    }
    glp_prob* p = glp_create_prob();
    const int refused = glp_read_lp(p, nullptr, name);
    if (refused == 0) {
        try {
            model_from_glpk(p, model);
        } catch (...) {
            glp_delete_prob(p);
            glp_free_env();
            throw;
        }
    }
    glp_delete_prob(p);
    glp_free_env();
    return refused == 0 ? GLPK_READ : GLPK_REFUSED;
}

// What GLPK printed about the file it knew as `name`: its lines
// "NAME:LINE: REASON", the warnings among them ("warning: ..."), and the
// first other one as the refusal.
struct Printed {
    int line = 0;
    std::string reason;                // the first line that is no warning
    std::vector<std::string> warnings; // "FILE:LINE: warning: ..."
    std::string last;                  // the last line printed, for a refusal GLPK did not place
};

Printed read_printed(const std::string& printed, const std::string& name, const std::string& file) {
    Printed out;
    const std::string prefix = name + ":";
    size_t at = 0;
    while (at < printed.size()) {
        size_t end = printed.find('\n', at);
        if (end == std::string::npos) end = printed.size();
        std::string line = printed.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        if (line.rfind(prefix, 0) == 0) {
            char* after = nullptr;
            const long number = std::strtol(line.c_str() + prefix.size(), &after, 10);
            if (after != nullptr && after[0] == ':' && after[1] == ' ') {
                const std::string reason = after + 2;
                if (reason.rfind("warning: ", 0) == 0) {
                    out.warnings.push_back(file + ":" + std::to_string(number) + ": " + reason);
                } else if (out.reason.empty()) {
                    out.line = static_cast<int>(number);
                    out.reason = reason;
                }
                continue;
            }
        }
        // GLPK names the file in other messages too ("Unable to open '...'").
        for (size_t n = line.find(name); n != std::string::npos; n = line.find(name, n + file.size()))
            line.replace(n, name.size(), file);
        out.last = line;
    }
    return out;
}

// Letters, digits and the characters GLPK takes in a name.
bool name_character(unsigned char c) {
    return std::isalnum(c) != 0 || (c != 0 && std::strchr("!\"#$%&()/,.;?@_`'{}|~", c) != nullptr);
}

// The line of `text` where the (limit + 1)th of `names` first appears: the
// names are read from the text as GLPK's reader takes them apart (comments
// from '\' to the line's end, numbers apart from names).
int line_of_name_beyond(std::string_view text, const std::unordered_set<std::string>& names, int limit) {
    std::unordered_set<std::string> seen;
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '\\') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (std::isdigit(c) != 0 || c == '.') {
            while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) != 0 || text[i] == '.')) ++i;
            if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
                size_t k = i + 1;
                if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
                if (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])) != 0) {
                    i = k;
                    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0) ++i;
                }
            }
        } else if (name_character(c)) {
            const size_t start = i;
            while (i < text.size() && name_character(static_cast<unsigned char>(text[i]))) ++i;
            const std::string word(text.substr(start, i - start));
            if (names.count(word) != 0 && seen.insert(word).second && static_cast<int>(seen.size()) > limit)
                return line;
        } else {
            ++i;
        }
    }
    return line;
}

// The model's name: the file's, without its folder and extensions.
std::string model_name_of(const std::string& file) {
    std::string name = file.substr(file.find_last_of('/') + 1);
    for (const char* extension : {".gz", ".lp", ".LP"})
        if (name.size() > std::strlen(extension) && name.compare(name.size() - std::strlen(extension), std::string::npos, extension) == 0)
            name.resize(name.size() - std::strlen(extension));
    return name;
}

// Step 1: the text in an anonymous memory file; -1 when it cannot be made.
int memory_file_of(std::string_view text) {
    const int fd = memfd_create("vx-model", MFD_CLOEXEC);
    if (fd < 0) return -1;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return fd;
}

}  // namespace

bool lp_read_text(std::string_view text, const std::string& file, MpsModel& model, MpsError& error, int name_limit) {
    model = MpsModel{};
    error = MpsError{file, 1, {}, false};
    if (text.empty()) {
        error.reason = "the file is empty";
        return false;
    }
    const int fd = memory_file_of(text);
    if (fd < 0) {
        error.reason = "cannot be read: no memory file for GLPK's reader (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    GlpkCall call;
    MpsModel read;
    int outcome = GLPK_FAILED;
    try {
        outcome = read_with_glpk(name.c_str(), call, read);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    Printed printed = read_printed(call.printed, name, file);
    if (outcome != GLPK_READ) {
        if (!printed.reason.empty()) {
            error.line = printed.line;
            error.reason = printed.reason;
        } else {
            error.reason = (outcome == GLPK_FAILED ? "GLPK's LP reader failed: " : "GLPK's LP reader refused the model: ") +
                           (printed.last.empty() ? std::string("no reason given") : printed.last);
        }
        return false;
    }
    // The names the system has room for: the objective, the rows that take
    // part (free rows do not), the columns.
    int names = 1;
    std::unordered_set<std::string> counted;
    for (size_t i = 1; i < read.rows.size(); ++i)
        if (read.rows[i].kind != MpsRowKind::free && counted.insert(read.rows[i].name).second) ++names;
    for (const MpsColumn& c : read.columns) {
        counted.insert(c.name);
        ++names;
    }
    if (names > name_limit) {
        error.line = line_of_name_beyond(text, counted, name_limit - 1);
        error.reason = "the model is too large for the system: more than " + std::to_string(name_limit) +
                       " rows and columns; the system holds " +
                       std::to_string(name_limit) + " names";
        error.beyond_limit = true;
        return false;
    }
    read.name = model_name_of(file);
    read.warnings = std::move(printed.warnings);
    model = std::move(read);
    return true;
}

}  // namespace vx
