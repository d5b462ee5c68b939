#include "platform/dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/errors.h"

namespace vx {
namespace fs = std::filesystem;

std::optional<fs::path> drive_root(char letter) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (upper < 'A' || upper > 'Z') return std::nullopt;
    const std::string var = std::string("VX_DRIVE_") + upper;
    const char* dir = std::getenv(var.c_str());
    if (dir == nullptr || *dir == '\0') return std::nullopt;
    return fs::path(dir);
}

std::optional<fs::path> drive_root_number(int drive_number) {
    if (drive_number < 0 || drive_number > 25) return std::nullopt;
    return drive_root(static_cast<char>('A' + drive_number));
}

namespace {

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// What a directory held when it was last listed, with the marks of its
// state then: a listing whose directory shows the same marks (inode, change
// and modification times, size) is the directory as it still is. A change a
// file system with coarse times makes can leave the times as they were, so
// the files of this program tell of every name they create, rename or
// delete: a listing of its directory then takes the change itself and the
// directory's marks as its next look finds them (`marks_due`), and when the
// files cannot say which directory changed, every listing is forgotten.
// Changes by other programs come between the programs of a session, and a
// program starts with no listings.
struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    timespec modified{};
    off_t size = 0;
    bool marks_due = false;
    std::vector<std::string> names;
};

std::unordered_map<std::string, Listing>& listings() {
    static std::unordered_map<std::string, Listing> held;
    return held;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool listing_holds(const Listing& l, const struct stat& st) {
    return l.device == st.st_dev && l.inode == st.st_ino && same_time(l.changed, st.st_ctim) &&
           same_time(l.modified, st.st_mtim) && l.size == st.st_size;
}

// Host paths are joined here as plain text ("dir/name"): a name is looked
// up for every file a program opens, and these lookups are most of what
// opening a file costs besides the system's own calls.
std::string joined(const std::string& dir, const std::string& name) {
    std::string path;
    path.reserve(dir.size() + 1 + name.size());
    path += dir;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

bool exists_on_host(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

const Listing* listing_of(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    Listing& l = listings()[dir];
    if (l.marks_due && l.device == st.st_dev && l.inode == st.st_ino) {
        // The listing took this program's own change: the directory's marks
        // after it are these.
        l.changed = st.st_ctim;
        l.modified = st.st_mtim;
        l.size = st.st_size;
        l.marks_due = false;
    }
    if (listing_holds(l, st)) return &l;
    l = Listing{st.st_dev, st.st_ino, st.st_ctim, st.st_mtim, st.st_size, false, {}};
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool failed = fd < 0;
    alignas(8) char buffer[32768];
    while (!failed) {
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n <= 0) {
            failed = n < 0;
            break;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buffer + at);
            const std::string_view name(e->d_name);
            if (name != "." && name != "..") l.names.emplace_back(name);
            at += e->d_reclen;
        }
    }
    if (fd >= 0) ::close(fd);
    if (failed) {
        listings().erase(dir);
        return nullptr;
    }
    return &l;
}

// The listing of the directory that holds `at`'s file, keyed as host_location
// keys it; nullptr when none is held.
Listing* held_listing_of_directory(const HostLocation& at) {
    std::string dir = at.root.string();
    for (size_t i = 0; i + 1 < at.parts.size(); ++i) dir = joined(dir, at.parts[i]);
    const auto found = listings().find(dir);
    if (found == listings().end()) return nullptr;
    // The same directory listed under another path would not see the change.
    for (auto l = listings().begin(); l != listings().end();) {
        if (l != found && l->second.device == found->second.device && l->second.inode == found->second.inode)
            l = listings().erase(l);
        else
            ++l;
    }
    return &found->second;
}

// The entry of `dir` whose name matches `component` ignoring case; an exact
// match wins, and a component that does not exist keeps its own spelling.
// `missing`: the caller has just seen that dir / component does not exist.
// `none` (when given) is set when the directory's listing holds no entry of
// that name in any case.
std::string match_component(const std::string& dir, const std::string& component, bool missing = false,
                            bool* none = nullptr) {
    if (!missing && exists_on_host(joined(dir, component))) return component;
    if (const Listing* l = listing_of(dir)) {
        for (const std::string& name : l->names)
            if (same_name_ignoring_case(name, component)) return name;
        if (none != nullptr) *none = true;
    }
    return component;
}

}  // namespace

void forget_directory_listings() { listings().clear(); }

void note_name_made(const HostLocation& at) {
    Listing* l = held_listing_of_directory(at);
    if (l == nullptr) {
        forget_directory_listings();
        return;
    }
    const std::string& name = at.parts.back();
    if (std::find(l->names.begin(), l->names.end(), name) == l->names.end()) l->names.push_back(name);
    l->marks_due = true;
}

void note_name_removed(const HostLocation& at) {
    Listing* l = held_listing_of_directory(at);
    if (l == nullptr) {
        forget_directory_listings();
        return;
    }
    std::erase(l->names, at.parts.back());
    l->marks_due = true;
}

HostLocation dos_location(std::string_view dos_name) {
    std::string name(dos_name);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    size_t start = 0;
    while (start < name.size() && name[start] == ' ') ++start;
    name.erase(0, start);
    if (name.empty()) raise_error(ERR_BAD_FILE_NAME, "empty file name");
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20) raise_error(ERR_BAD_FILE_NAME, "control character in file name");
    }

    fs::path root;
    std::string rest = name;
    if (name.size() >= 2 && name[1] == ':') {
        auto dir = drive_root(name[0]);
        if (!dir) raise_error(ERR_PATH_NOT_FOUND, "drive " + name.substr(0, 2) + " is not present");
        root = *dir;
        rest = name.substr(2);
    } else {
        // A host absolute path, or a DOS root path without a drive, does not say
        // which drive it means: refused.
        if (name[0] == '/' || name[0] == '\\')
            raise_error(ERR_PATH_NOT_FOUND, "no drive in " + name);
        root = fs::path(".");
    }

    std::vector<std::string> parts;
    std::string part;
    auto flush = [&]() {
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            if (parts.empty()) raise_error(ERR_PATH_NOT_FOUND, name + " leaves its drive");
            parts.pop_back();
        } else {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : rest) {
        if (c == '\\' || c == '/') flush();
        else part += c;
    }
    flush();
    if (parts.empty()) raise_error(ERR_BAD_FILE_NAME, name + " names no file");
    return {root, parts};
}

HostLocation host_location(HostLocation spelled, bool missing_as_spelled) {
    std::vector<std::string>& parts = spelled.parts;
    const std::string root = spelled.root.string();
    std::string path;
    if (!missing_as_spelled) {
        // A name spelled as it exists needs no matching.
        path = root;
        for (const std::string& p : parts) path = joined(path, p);
        if (exists_on_host(path)) return spelled;
    }
    if (missing_as_spelled && parts.size() > 1) {
        // The directories as spelled, when they exist so, are the ones a
        // component at a time would match; the file is then matched in the
        // listing of the last of them.
        path = root;
        for (size_t i = 0; i + 1 < parts.size(); ++i) path = joined(path, parts[i]);
        if (const Listing* l = listing_of(path)) {
            for (const std::string& name : l->names)
                if (same_name_ignoring_case(name, parts.back())) {
                    parts.back() = name;
                    return spelled;
                }
            spelled.listed_missing = true;
            return spelled;
        }
    }
    // The last component, after directories that all kept their spelling,
    // names the path just found missing: only the listing can match it.
    path = root;
    bool as_given = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        bool none = false;
        std::string matched = match_component(path, parts[i], as_given && last, &none);
        as_given = as_given && matched == parts[i];
        if (last) spelled.listed_missing = none;
        parts[i] = std::move(matched);
        path = joined(path, parts[i]);
    }
    return spelled;
}

HostLocation host_location(std::string_view dos_name) { return host_location(dos_location(dos_name), false); }

fs::path host_path(std::string_view dos_name) {
    const HostLocation at = host_location(dos_name);
    fs::path path = at.root;
    for (const std::string& p : at.parts) path /= p;
    return path;
}

}  // namespace vx
