#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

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
// and modification times, size) is the directory as it still is. The files
// of this program forget every listing when they create, rename or delete a
// name, since a change can leave the times as they were on a file system
// with coarse times; changes by other programs come between the programs
// of a session, and a program starts with no listings.
struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    timespec modified{};
    off_t size = 0;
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
    if (listing_holds(l, st)) return &l;
    l = Listing{st.st_dev, st.st_ino, st.st_ctim, st.st_mtim, st.st_size, {}};
    DIR* d = ::opendir(dir.c_str());
    bool failed = d == nullptr;
    while (!failed) {
        errno = 0;
        const dirent* e = ::readdir(d);
        if (e == nullptr) {
            failed = errno != 0;
            break;
        }
        const std::string_view name(e->d_name);
        if (name != "." && name != "..") l.names.emplace_back(name);
    }
    if (d != nullptr) ::closedir(d);
    if (failed) {
        listings().erase(dir);
        return nullptr;
    }
    return &l;
}

// The entry of `dir` whose name matches `component` ignoring case; an exact
// match wins, and a component that does not exist keeps its own spelling.
// `missing`: the caller has just seen that dir / component does not exist.
std::string match_component(const std::string& dir, const std::string& component, bool missing = false) {
    if (!missing && exists_on_host(joined(dir, component))) return component;
    if (const Listing* l = listing_of(dir)) {
        for (const std::string& name : l->names)
            if (same_name_ignoring_case(name, component)) return name;
    }
    return component;
}

}  // namespace

void forget_directory_listings() { listings().clear(); }

HostLocation host_location(std::string_view dos_name) {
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

    // A name spelled as it exists needs no matching.
    std::string path = root.string();
    for (const std::string& p : parts) path = joined(path, p);
    if (exists_on_host(path)) return {root, parts};
    // The last component, after directories that all kept their spelling,
    // names the path just found missing: only the listing can match it.
    path = root.string();
    bool as_given = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string matched = match_component(path, parts[i], as_given && i + 1 == parts.size());
        as_given = as_given && matched == parts[i];
        parts[i] = std::move(matched);
        path = joined(path, parts[i]);
    }
    return {root, parts};
}

fs::path host_path(std::string_view dos_name) {
    const HostLocation at = host_location(dos_name);
    fs::path path = at.root;
    for (const std::string& p : at.parts) path /= p;
    return path;
}

}  // namespace vx
