// VX.NAM read back (see shown_names.h).
#include "common/shown_names.h"

#include "common/listfile.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace vx {

namespace {

using NamePairs = std::vector<std::pair<std::string, std::string>>;

// The position of the first pair of `name`, or nullptr.
const std::pair<std::string, std::string>* pair_of(const NamePairs& list, ShownNames::Index& index,
                                                   const std::string& name) {
    if (index.made_for != list.size()) {
        index.first.clear();
        for (size_t k = 0; k < list.size(); ++k) index.first.emplace(list[k].first, k);
        index.made_for = list.size();
    }
    const auto it = index.first.find(name);
    return it == index.first.end() ? nullptr : &list[it->second];
}

std::string shown_in(const NamePairs& list, ShownNames::Index& index, const std::string& name) {
    const auto* p = pair_of(list, index, name);
    return p != nullptr ? p->second : name;
}

}  // namespace

std::string ShownNames::column(const std::string& system_name) const {
    return shown_in(columns, column_index, system_name);
}
std::string ShownNames::row(const std::string& system_name) const { return shown_in(rows, row_index, system_name); }
bool ShownNames::knows_column(const std::string& system_name) const {
    return pair_of(columns, column_index, system_name) != nullptr;
}

bool shown_names_from_text(std::string text, ShownNames& names) {
    names = ShownNames{};
    ShownNames got;
    try {
        ListReader in;
        in.open_text(std::move(text));
        const long n = in.read_integer();
        const long m = in.read_integer();
        got.objective_constant = in.read_double();
        if (n < 0 || m < 0) return false;
        for (long j = 0; j < n; ++j) {
            std::string system = in.read_text();
            got.columns.emplace_back(std::move(system), in.read_text());
        }
        for (long i = 0; i < m; ++i) {
            std::string system = in.read_text();
            got.rows.emplace_back(std::move(system), in.read_text());
        }
    } catch (const RuntimeError&) {
        return false;
    }
    names = std::move(got);
    return true;
}

bool read_shown_names(std::string_view dos_name, ShownNames& names) {
    names = ShownNames{};
    try {
        if (!file_exists(dos_name)) return false;
        return shown_names_from_text(read_whole_file(dos_name), names);
    } catch (const RuntimeError&) {
        return false;
    }
}

}  // namespace vx
