// VX.NAM read back (see shown_names.h).
#include "common/shown_names.h"

#include <algorithm>

#include "common/listfile.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace vx {

namespace {

using NamePairs = std::vector<std::pair<std::string, std::string>>;

// The position of the first pair of `name`, or nullptr.
const std::pair<std::string, std::string>* pair_of(const NamePairs& list, ShownNames::Index& index,
                                                   const std::string& name) {
    // The length is the only sign of change looked at, so a list edited without changing its
    // length keeps the old index.
    if (index.made_for != list.size()) {
        index.first.clear();
        // emplace leaves a key that is already there alone, so of two pairs with the same name the
        // first one counts.
        for (size_t k = 0; k < list.size(); ++k) index.first.emplace(list[k].first, k);
        index.made_for = list.size();
    }
    const auto it = index.first.find(name);
    return it == index.first.end() ? nullptr : &list[it->second];
}

// A name that has no pair comes back as it is.
std::string shown_in(const NamePairs& list, ShownNames::Index& index, const std::string& name) {
    const auto* p = pair_of(list, index, name);
    return p != nullptr ? p->second : name;
}

// The two bytes a name cannot hold as they are in the file: the list form's
// quote, and the escape itself.
constexpr std::string_view ESCAPED_PERCENT = "%25";
// Both escapes are three characters long; shown_name_from_item relies on that when it compares and
// skips.
constexpr std::string_view ESCAPED_QUOTE = "%22";

}  // namespace

// The percent sign is escaped too, so that a name already holding the characters %22 survives:
// A%22 is written as A%2522 and reads back as A%22.
std::string shown_name_item(std::string_view name) {
    std::string item;
    item.reserve(name.size());
    for (const char c : name) {
        if (c == '%') item += ESCAPED_PERCENT;
        else if (c == '"') item += ESCAPED_QUOTE;
        else item += c;
    }
    return item;
}

// One pass from left to right, in which a decoded character is not looked at again: %2522 gives a
// percent sign from %25, then the plain characters 22. A percent sign that starts neither escape
// is kept.
std::string shown_name_from_item(std::string_view item) {
    std::string name;
    name.reserve(item.size());
    for (size_t i = 0; i < item.size(); ++i) {
        const std::string_view escape = item.substr(i, 3);
        if (escape == ESCAPED_PERCENT || escape == ESCAPED_QUOTE) {
            name += escape == ESCAPED_PERCENT ? '%' : '"';
            i += 2;
        } else {
            name += item[i];
        }
    }
    return name;
}

// Const for the caller, yet the lookup refills column_index when the list's length has changed.
std::string ShownNames::column(const std::string& system_name) const {
    return shown_in(columns, column_index, system_name);
}
std::string ShownNames::row(const std::string& system_name) const { return shown_in(rows, row_index, system_name); }
// Tells a listed name from an unlisted one, which column() cannot do when the shown name equals
// the system name.
bool ShownNames::knows_column(const std::string& system_name) const {
    return pair_of(columns, column_index, system_name) != nullptr;
}

bool shown_names_from_text(std::string text, ShownNames& names) {
    names = ShownNames{};
    ShownNames got;
    // The kind item stands on the first line when it is there: a first line
    // of four items.
    const std::string_view first_line = std::string_view(text).substr(0, text.find_first_of("\r\n"));
    // Three commas make four items; a first line such as 5,3,0 has two, so the kind keeps its
    // default. This is settled before the text is moved into the reader, because first_line only
    // views it.
    const bool kind_given = std::count(first_line.begin(), first_line.end(), ',') >= 3 &&
                            first_line.find('"') == std::string_view::npos;
    try {
        ListReader in;
        in.open_text(std::move(text));
        const long n = in.read_integer();
        const long m = in.read_integer();
        got.objective_constant = in.read_double();
        if (n < 0 || m < 0) return false;
        if (kind_given) {
            const long kind = in.read_integer();
            if (kind != static_cast<long>(NamesKind::model) && kind != static_cast<long>(NamesKind::planner))
                return false;
            got.kind = static_cast<NamesKind>(kind);
        }
        for (long j = 0; j < n; ++j) {
            // The system name is read in a statement of its own: function arguments have no fixed
            // order of evaluation, so two reads inside one emplace_back could swap the names.
            std::string system = shown_name_from_item(in.read_text());
            got.columns.emplace_back(std::move(system), shown_name_from_item(in.read_text()));
        }
        for (long i = 0; i < m; ++i) {
            std::string system = shown_name_from_item(in.read_text());
            got.rows.emplace_back(std::move(system), shown_name_from_item(in.read_text()));
        }
    } catch (const RuntimeError&) {
        // Pairs read so far are dropped with got, and names stays empty.
        return false;
    }
    names = std::move(got);
    return true;
}

// Writes the kind item every time, so the first line has the four items by which the reader
// recognises it.
std::string shown_names_text(const ShownNames& names) {
    std::string text = list_record_line({static_cast<long>(names.columns.size()), static_cast<long>(names.rows.size()),
                                         names.objective_constant, static_cast<long>(names.kind)}) +
                       "\r\n";
    // Columns before rows, as the reader expects; the list holds pointers so that neither vector
    // is copied.
    for (const auto& list : {&names.columns, &names.rows})
        for (const auto& [system, shown] : *list)
            text += list_record_line({shown_name_item(system), shown_name_item(shown)}) + "\r\n";
    return text + "\x1A\r\n";
}

bool read_shown_names(std::string_view dos_name, ShownNames& names) {
    names = ShownNames{};
    try {
        // A missing file and one that cannot be read or parsed give the same answer: false, with
        // names empty.
        if (!file_exists(dos_name)) return false;
        return shown_names_from_text(read_whole_file(dos_name), names);
    } catch (const RuntimeError&) {
        return false;
    }
}

}  // namespace vx
