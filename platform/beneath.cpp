/*
 * Resolves names under a root folder one component at a time, keeping an open descriptor of the
 * folder reached instead of handing whole paths to the system. A name is first split and checked
 * by components(); open_folder_of() then walks to the folder of the last component, and the final
 * step acts on that descriptor, so a folder renamed meanwhile does not redirect it.
 * make_folders_beneath() has its own walk because it creates folders as it goes. Descriptors pass
 * from helper to caller, and each return path closes those it still holds.
 */
#include "platform/beneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace vx {

namespace fs = std::filesystem;

namespace {

constexpr int TEMPORARY_NAME_TRIES = 100;  // fresh names tried for a temporary file

// The components of a relative name; false when it is empty, absolute or
// climbs out of its folder.
bool components(const fs::path& name, std::vector<std::string>& parts, std::string& error) {
    parts.clear();
    if (name.empty() || name.is_absolute()) {
        error = name.string() + ": not a name beneath the folder";
        return false;
    }
    for (const fs::path& part : name) {
        const std::string p = part.string();
        // Repeated slashes, a trailing slash and single dots add nothing: "a//./b/" gives the
        // parts a and b.
        if (p.empty() || p == ".") continue;
        // Refused wherever it stands, even in "a/../b", which would stay inside the folder.
        if (p == "..") {
            error = name.string() + ": climbs out of the folder";
            return false;
        }
        parts.push_back(p);
    }
    // A name such as "." has only dropped components. Refusing it here guarantees callers at least
    // one part, so their parts.back() is valid.
    if (parts.empty()) {
        error = name.string() + ": not a name beneath the folder";
        return false;
    }
    return true;
}

// The folder that holds the last component of `parts`, opened from `root`
// one folder at a time without following a link; -1 with `kind` and
// `error` set when it cannot be. `root` itself is the caller's folder and may
// be reached through a link.
int open_folder_of(const fs::path& root, const std::vector<std::string>& parts, Beneath& kind, std::string& error) {
    // O_PATH gives a descriptor that serves only as the starting point of the *at calls, so the
    // folder need not be readable. O_NOFOLLOW is left out for the root alone.
    int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        kind = errno == ENOENT ? Beneath::missing : Beneath::other;
        error = root.string() + ": " + std::strerror(errno);
        return -1;
    }
    fs::path reached = root;
    // Stops before the last component: "a/b/c" opens a, then b. With a single part the loop does
    // not run and the root's own descriptor is returned.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        reached /= parts[i];
        const int next = ::openat(fd, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // Kept at once, since the fstatat below may overwrite errno. That second look is
            // needed because the failed open does not reliably tell a link from a plain file.
            const int err = errno;
            struct stat st {};
            const bool there = ::fstatat(fd, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            ::close(fd);
            if (there && S_ISLNK(st.st_mode)) {
                kind = Beneath::link;
                error = reached.string() + ": is a symbolic link, not followed";
            } else if (!there && err == ENOENT) {
                kind = Beneath::missing;
                error = reached.string() + ": no such folder";
            } else {
                kind = Beneath::other;
                error = reached.string() + ": " + (there ? std::string("is no folder") : std::strerror(err));
            }
            return -1;
        }
        ::close(fd);
        fd = next;
    }
    // The caller now owns this descriptor and must close it.
    return fd;
}

Beneath kind_of(int folder, const std::string& leaf) {
    struct stat st {};
    // Looks at the entry itself; without the flag a link would be reported as whatever it points
    // at.
    if (::fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Beneath::missing;
    if (S_ISLNK(st.st_mode)) return Beneath::link;
    if (S_ISREG(st.st_mode)) return Beneath::file;
    if (S_ISDIR(st.st_mode)) return Beneath::folder;
    return Beneath::other;
}

// One write may take only part of the data: if 65536 of 100000 bytes are taken, the next call
// offers the remaining 34464. An interrupted call is repeated, and empty data succeeds without any
// write.
bool write_all(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

Beneath what_is_beneath(const fs::path& root, const fs::path& name) {
    std::vector<std::string> parts;
    std::string error;
    // A name that components() refuses counts as other, and the reason text is dropped.
    if (!components(name, parts, error)) return Beneath::other;
    Beneath kind = Beneath::missing;
    const int folder = open_folder_of(root, parts, kind, error);
    if (folder < 0) return kind;
    kind = kind_of(folder, parts.back());
    ::close(folder);
    return kind;
}

bool read_beneath(const fs::path& root, const fs::path& name, std::string& bytes, std::string& error) {
    std::vector<std::string> parts;
    if (!components(name, parts, error)) return false;
    Beneath kind = Beneath::missing;
    const int folder = open_folder_of(root, parts, kind, error);
    if (folder < 0) return false;
    const fs::path shown = root / name;
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the pipe is then turned
    // away by the check for a regular file.
    const int fd = ::openat(folder, parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        error = shown.string() + ": " +
                (kind_of(folder, parts.back()) == Beneath::link ? std::string("is a symbolic link, not followed")
                                                                : std::strerror(err));
        ::close(folder);
        return false;
    }
    ::close(folder);
    struct stat st {};
    // Checks the opened descriptor, not the name, so the file examined is the very one read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = shown.string() + ": is no regular file";
        return false;
    }
    // Cleared only now, so the refusals above leave the caller's string alone. A read error
    // further on can leave part of the file in it; the content counts only when the result is
    // true.
    bytes.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = shown.string() + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool make_folders_beneath(const fs::path& root, const fs::path& name, std::string& error) {
    std::vector<std::string> parts;
    if (!components(name, parts, error)) return false;
    int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = root.string() + ": " + std::strerror(errno);
        return false;
    }
    fs::path reached = root;
    // Unlike open_folder_of(), this covers the last component too. Folders made before a failure
    // stay in place.
    for (const std::string& part : parts) {
        reached /= part;
        // EEXIST is no failure yet: the name may be a folder, a link or a file, and the openat
        // below decides which.
        if (::mkdirat(fd, part.c_str(), 0755) != 0 && errno != EEXIST) {
            error = reached.string() + ": cannot be made: " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        const int next = ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const Beneath kind = kind_of(fd, part);
            error = reached.string() + (kind == Beneath::link ? ": is a symbolic link, not followed" : ": is no folder");
            ::close(fd);
            return false;
        }
        ::close(fd);
        fd = next;
    }
    ::close(fd);
    return true;
}

bool write_beneath(const fs::path& root, const fs::path& name, std::string_view bytes, unsigned mode,
                   std::string& error) {
    std::vector<std::string> parts;
    if (!components(name, parts, error)) return false;
    Beneath kind = Beneath::missing;
    const int folder = open_folder_of(root, parts, kind, error);
    if (folder < 0) return false;
    const fs::path shown = root / name;
    const std::string& leaf = parts.back();
    kind = kind_of(folder, leaf);
    // Only a regular file or a free name may go on. A rename would replace a link itself without
    // complaint, so it has to be refused beforehand.
    if (kind == Beneath::link || (kind != Beneath::missing && kind != Beneath::file)) {
        error = shown.string() + (kind == Beneath::link ? ": is a symbolic link, not written through"
                                                        : ": is no regular file, not written");
        ::close(folder);
        return false;
    }
    // The temporary file: a fresh name beside the file, made exclusively. The
    // generator is seeded once per process; the process number is mixed into
    // each name, so that a parent and a child forked from it draw different
    // names (a name that is taken all the same is only drawn again).
    static std::mt19937 pick{std::random_device{}()};
    const auto process = static_cast<uint32_t>(::getpid());
    std::string temporary;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < TEMPORARY_NAME_TRIES; ++tries) {
        const uint32_t drawn = static_cast<uint32_t>(pick()) ^ (process * 2654435761u);
        // For a leaf "plan.txt" and a drawn value of 42 the name is ".plan.txt.42.new". It lies in
        // the same folder because a rename cannot cross file systems.
        temporary = "." + leaf + "." + std::to_string(drawn % 1000000000u) + ".new";
        fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a taken name is worth another draw; any other error would come back each time.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = shown.string() + ": cannot be written: " + std::strerror(errno);
        ::close(folder);
        return false;
    }
    // The file starts with mode 0600 and gets its real permissions once the content is complete;
    // fchmod, unlike the mode given at creation, is not reduced by the umask.
    const bool written = write_all(fd, bytes) && ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
    // Saved before close, which may set errno itself.
    const int write_errno = errno;
    const bool closed = ::close(fd) == 0;
    // The order matters: the rename is tried only after the write and the close have succeeded, so
    // incomplete content never takes the file's place.
    if (!written || !closed || ::renameat(folder, temporary.c_str(), folder, leaf.c_str()) != 0) {
        error = shown.string() + ": cannot be written: " + std::strerror(written && closed ? errno : write_errno);
        ::unlinkat(folder, temporary.c_str(), 0);
        ::close(folder);
        return false;
    }
    ::close(folder);
    return true;
}

}  // namespace vx
