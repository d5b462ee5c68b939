#include "platform/files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "platform/dos_path.h"
#include "platform/errors.h"
#include "platform/file_faults.h"

namespace vx {

namespace {

// The registry of open files: close_all_files() walks it.
std::set<HostFile*>& registry() {
    static std::set<HostFile*> files;
    return files;
}

// errno is copied before anything else, because building the message may change it.
[[noreturn]] void raise_errno(const std::string& what) {
    const int err = errno;
    raise_error(error_number_for_errno(err), what + ": " + std::strerror(err));
}

// Writes are gathered in a window of this many bytes of the file; one of more
// than half of it goes to the file at once.
constexpr size_t GATHER_LIMIT = 64 * 1024;
// How far before its first write a window of gathered bytes reaches.
constexpr uint64_t GATHER_BEHIND = 4 * 1024;
// A read window holds this many bytes of the file; a read of more than half of
// it goes to the file at once.
constexpr size_t AHEAD_LIMIT = 16 * 1024;
// Number of objects that hold a valid read window (none: a write need not
// look for windows to drop).
size_t windows_held = 0;

// The drives' folders, each opened once and held for the program's later
// files (a file is then opened from its folder in one call). A folder is
// named by its host path; "." (the current directory) is never held, the
// names relative to it are opened from the current directory itself, and a
// folder named relative to it is made sure of at every use. A held
// folder that has been removed finds no name: every lookup that fails
// through a held folder makes sure it is still the folder of its path
// before the failure counts (held_folder_current).
struct HeldFolder {
    std::string path;
    int fd = -1;
};
constexpr size_t HELD_FOLDER_LIMIT = 8;

std::vector<HeldFolder>& held_folders() {
    static std::vector<HeldFolder> held;
    return held;
}

bool held_folder_current(const std::string& path);

// The descriptor of the folder `path` (AT_FDCWD for "."), opened when not
// held yet; -1 with errno set when it cannot be opened. The folders are kept
// in the order of their last use: the one let go for a new one is the least
// recently used, never one that a caller has just been given (an operation
// on two names holds the folders of both).
int held_folder(const std::string& path) {
    if (path == ".") return AT_FDCWD;
    // A folder named relative to the current directory is another one once
    // the current directory changes: made sure of at every use.
    if (path.front() != '/') held_folder_current(path);
    auto& held = held_folders();
    for (auto h = held.begin(); h != held.end(); ++h) {
        if (h->path != path) continue;
        const HeldFolder found = *h;
        if (h + 1 != held.end()) {
            held.erase(h);
            held.push_back(found);
        }
        return found.fd;
    }
    const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (held.size() >= HELD_FOLDER_LIMIT) {
        ::close(held.front().fd);
        held.erase(held.begin());
    }
    held.push_back({path, fd});
    return fd;
}

// True when the folder held for `path` is the folder of that path now (or
// none is held); a folder removed or replaced since it was opened is let go,
// the next held_folder opens the path afresh.
bool held_folder_current(const std::string& path) {
    auto& held = held_folders();
    for (auto h = held.begin(); h != held.end(); ++h) {
        if (h->path != path) continue;
        struct stat now {};
        struct stat then {};
        if (::stat(path.c_str(), &now) == 0 && ::fstat(h->fd, &then) == 0 && now.st_dev == then.st_dev &&
            now.st_ino == then.st_ino)
            return true;
        ::close(h->fd);
        held.erase(h);
        return false;
    }
    return true;
}

// Whether the kernel opens a name beneath a folder in one call (openat2,
// Linux 5.6 on); when it does not, the name is opened one component at a time.
bool one_call_open = true;

// Opens `parts` beneath the folder `dir` with `flags`, following no link on
// the way nor in place of the file and never leaving the folder; -1 with
// errno set when it cannot (a link met is ELOOP or ENOTDIR). The callers
// take any failure to the lookup below, which says what it was.
int open_beneath(int dir, const std::vector<std::string>& parts, int flags) {
    flags |= O_NOFOLLOW | O_CLOEXEC;
    const mode_t mode = (flags & O_CREAT) != 0 ? 0644 : 0;
    if (one_call_open) {
        std::string relative;
        for (const std::string& p : parts) {
            if (!relative.empty()) relative += '/';
            relative += p;
        }
        open_how how {};
        how.flags = static_cast<uint64_t>(flags);
        how.mode = mode;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, dir, relative.c_str(), &how, sizeof how);
        if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
        one_call_open = false;
    }
    int at = dir;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const int next = ::openat(at, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int err = errno;
        if (at != dir) ::close(at);
        if (next < 0) {
            errno = err;
            return -1;
        }
        at = next;
    }
    const int fd = ::openat(at, parts.back().c_str(), flags, mode);
    const int err = errno;
    if (at != dir) ::close(at);
    errno = err;
    return fd;
}

// Opens the file of `spelled` (split by dos_location, names as given) from
// its held drive folder in one call; -1 with errno set when it cannot.
int open_as_spelled(const HostLocation& spelled, int flags) {
    const int dir = held_folder(spelled.root.string());
    if (dir == -1) return -1;
    return open_beneath(dir, spelled.parts, flags);
}

// The directory that holds the file of `spelled` (names as given), from its
// held drive folder: the folder itself or a directory on the way opened in
// one call (`own`: closed by the caller); -1 when it cannot be opened.
int directory_as_spelled(const HostLocation& spelled, bool& own) {
    own = false;
    const int root = held_folder(spelled.root.string());
    if (root == -1 || spelled.parts.size() == 1) return root;
    const std::vector<std::string> way(spelled.parts.begin(), spelled.parts.end() - 1);
    const int fd = open_beneath(root, way, O_PATH | O_DIRECTORY);
    own = fd >= 0;
    return fd;
}

// A name found missing as spelled, matched against the listings: true when it
// surely does not exist, so that the walk below would find it missing too.
// Beneath a directory on the way, the drive's folder is first made sure of
// (a removed folder held would have hidden a link on the way).
bool surely_missing(const HostLocation& spelled, const HostLocation& at) {
    if (!at.listed_missing || at.parts != spelled.parts) return false;
    return at.parts.size() == 1 || held_folder_current(at.root.string());
}

// The directory that holds a file, opened beneath its drive's folder: each
// directory on the way is opened from the one before it without following a
// link, so that no name leads out of its drive whatever links were planted
// in it. A link on the way is run-time error 75; a directory that does not
// exist is error 76 for an open, or (`missing_is_53`) 53 as the file
// itself would be for a delete, a rename or a whole read. The drive's folder
// is the held one (held_folder); a caller whose operation fails asks
// folder_replaced() and, when it was, tries once more.
class ParentDirectory {
public:
    explicit ParentDirectory(std::string_view dos_name, bool missing_is_53 = false)
        : ParentDirectory(dos_name, host_location(dos_name), missing_is_53) {}
    // The same for a name whose location the caller has found already.
    ParentDirectory(std::string_view dos_name, const HostLocation& at, bool missing_is_53 = false)
        : name_(dos_name), at_(at), missing_is_53_(missing_is_53) {
        leaf_ = at.parts.back();
        // A walk from a held folder since removed finds nothing: the path's
        // folder of now is asked before the failure counts.
        if (!walk() && (held_folder_current(at_.root.string()) || !walk())) raise_walk_error();
    }
    ~ParentDirectory() { close_own(); }
    ParentDirectory(const ParentDirectory&) = delete;
    ParentDirectory& operator=(const ParentDirectory&) = delete;

    int fd() const { return fd_; }
    const char* leaf() const { return leaf_.c_str(); }

    // After an operation on the leaf failed: true when the drive's folder was
    // a held one no longer at its path, now opened afresh (the caller tries
    // again), false when the failure stands.
    bool folder_replaced() {
        if (held_folder_current(at_.root.string())) return false;
        close_own();
        if (!walk()) raise_walk_error();
        return true;
    }

    // Raises error 75 when `entry` of this directory is a link (closing it first).
    void refuse_link(const std::string& entry) {
        struct stat st {};
        if (::fstatat(fd_, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            close_own();
            raise_error(ERR_PATH_ACCESS, name_ + ": " + entry + " is a link, not followed");
        }
    }

    // Opens the file itself with `flags` (never following a link in its place);
    // returns the descriptor, or -1 with errno set. A link is error 75.
    int open_leaf(int flags) {
        int fd = ::openat(fd_, leaf_.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == ENOENT && folder_replaced())
            fd = ::openat(fd_, leaf_.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            const int err = errno;
            if (err == ELOOP || err == ENOTDIR || err == EEXIST) refuse_link(leaf_);
            errno = err;
        }
        return fd;
    }

private:
    // Opens the directories on the way; false with walk_errno_ (and
    // walk_entry_ for a directory that failed) set when one cannot be.
    bool walk() {
        close_own();
        walk_entry_.clear();
        fd_ = held_folder(at_.root.string());
        own_ = false;
        if (fd_ == -1) {
            walk_errno_ = errno;
            return false;
        }
        for (size_t i = 0; i + 1 < at_.parts.size(); ++i) {
            const int next = ::openat(fd_, at_.parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0) {
                walk_errno_ = errno;
                walk_entry_ = at_.parts[i];
                return false;
            }
            close_own();
            fd_ = next;
            own_ = true;
        }
        return true;
    }

    [[noreturn]] void raise_walk_error() {
        const int err = walk_errno_;
        if (walk_entry_.empty()) {
            close_own();
            if (err == ENOENT || err == ENOTDIR) raise_error(ERR_PATH_NOT_FOUND, name_ + ": the drive's folder is missing");
            errno = err;
            raise_errno(name_);
        }
        refuse_link(walk_entry_);
        close_own();
        if (err == ENOENT || err == ENOTDIR)
            raise_error(missing_is_53_ ? ERR_FILE_NOT_FOUND : ERR_PATH_NOT_FOUND, name_ + ": no such directory");
        errno = err;
        raise_errno(name_);
    }

    void close_own() {
        if (own_ && fd_ >= 0) ::close(fd_);
        fd_ = -1;
        own_ = false;
    }

    std::string name_;
    HostLocation at_;
    bool missing_is_53_ = false;
    std::string leaf_;
    int fd_ = -1;
    bool own_ = false;  // fd_ is a directory of the way, not the held folder
    int walk_errno_ = 0;
    std::string walk_entry_;
};

}  // namespace

// By the time close() raises, the descriptor is closed and the object has left the registry, so
// printing the message is all that remains to do.
HostFile::~HostFile() {
    try {
        close();
    } catch (const RuntimeError& e) {
        // A destructor cannot raise: the write that failed is said here.
        std::fprintf(stderr, "%s\n", e.detail.c_str());
    }
}

HostFile::HostFile(HostFile&& other) noexcept
    : fd_(other.fd_), opened_size_(other.opened_size_), name_(std::move(other.name_)), pending_(std::move(other.pending_)),
      written_(std::move(other.written_)), pending_offset_(other.pending_offset_), gather_(other.gather_), device_(other.device_),
      inode_(other.inode_), read_ahead_(other.read_ahead_), ahead_valid_(other.ahead_valid_),
      ahead_to_end_(other.ahead_to_end_), ahead_offset_(other.ahead_offset_), ahead_(std::move(other.ahead_)) {
    other.pending_.clear();
    other.ahead_valid_ = false;
    other.ahead_.clear();
    other.fd_ = -1;
    registry().erase(&other);
    if (fd_ >= 0) registry().insert(this);
}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
    if (this != &other) {
        try {
            close();
        } catch (const RuntimeError& e) {
            std::fprintf(stderr, "%s\n", e.detail.c_str());
        }
        fd_ = other.fd_;
        opened_size_ = other.opened_size_;
        name_ = std::move(other.name_);
        pending_ = std::move(other.pending_);
        written_ = std::move(other.written_);
        pending_offset_ = other.pending_offset_;
        gather_ = other.gather_;
        device_ = other.device_;
        inode_ = other.inode_;
        read_ahead_ = other.read_ahead_;
        ahead_valid_ = other.ahead_valid_;
        ahead_to_end_ = other.ahead_to_end_;
        ahead_offset_ = other.ahead_offset_;
        ahead_ = std::move(other.ahead_);
        other.pending_.clear();
        other.ahead_valid_ = false;
        other.ahead_.clear();
        other.fd_ = -1;
        registry().erase(&other);
        if (fd_ >= 0) registry().insert(this);
    }
    return *this;
}

// Leaves the object closed and out of the registry on both paths, with or without a failed flush;
// close_all_files() relies on that to finish. name_ is kept, so a later use of the closed file can
// still name it in the error. Closing twice does no harm.
void HostFile::close() {
    drop_window();
    read_ahead_ = false;
    if (fd_ >= 0) {
        try {
            flush();
        } catch (const RuntimeError&) {
            ::close(fd_);
            fd_ = -1;
            gather_ = false;
            registry().erase(this);
            throw;
        }
        ::close(fd_);
        fd_ = -1;
    }
    pending_.clear();
    written_.clear();
    gather_ = false;
    registry().erase(this);
}

// Writes only the bytes marked in written_. The gaps between them hold filler in pending_, and
// sending that out would overwrite what the file has there.
void HostFile::flush() const {
    if (pending_.empty() || fd_ < 0) return;
    // Taken out first: a failed write is raised once, not again at the close.
    const std::vector<uint8_t> bytes = std::move(pending_);
    const std::vector<uint8_t> written = std::move(written_);
    pending_.clear();
    written_.clear();
    // Each run of written bytes in one call.
    size_t at = 0;
    // With marks 0 0 1 1 0 1 the loop makes two writes: two bytes at pending_offset_ + 2 and one
    // at pending_offset_ + 5.
    while (at < bytes.size()) {
        if (!written[at]) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < bytes.size() && written[end]) ++end;
        write_through(pending_offset_ + at, std::span<const uint8_t>(bytes).subspan(at, end - at));
        at = end;
    }
}

int HostFile::fd() const {
    if (fd_ < 0) raise_error(ERR_BAD_FILE_NUMBER, "file not open: " + name_);
    return fd_;
}

void HostFile::open_file(std::string_view dos_name, Mode mode) {
    close();
    const HostLocation spelled = dos_location(dos_name);  // a bad name is refused before any fault is injected
    check_file_fault(FileOperation::open, dos_name);
    flush_files();
    // O_NONBLOCK: a pipe or device in the way must not hang the open; it is
    // refused below, and on a regular file the flag changes nothing.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
    case Mode::read: flags |= O_RDONLY; break;
    case Mode::read_write: flags |= O_RDWR; break;
    case Mode::read_write_create: flags |= O_RDWR | O_CREAT; break;
    case Mode::create_truncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    const bool creates = (flags & O_CREAT) != 0;
    // The name as spelled first, in one call: a name that exists so is the
    // file whatever other spellings of it there are. A name to be made is
    // made only once the listings hold no other spelling of it.
    int fd = open_as_spelled(spelled, flags & ~O_CREAT);
    if (fd < 0) {
        const int err = errno;
        const HostLocation at = host_location(spelled, err == ENOENT);
        if (surely_missing(spelled, at)) {
            if (!creates) {
                errno = ENOENT;
                raise_errno(std::string(dos_name));
            }
            fd = open_as_spelled(at, flags);
            if (fd >= 0) note_name_made(at);
        }
        if (fd < 0) {
            ParentDirectory dir(dos_name, at);  // a directory of the name that does not exist is "path not found"
            fd = dir.open_leaf(flags);
            const int open_errno = errno;
            if (creates) forget_directory_listings();
            errno = open_errno;
            if (fd < 0) raise_errno(std::string(dos_name));
        }
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        raise_error(ERR_PATH_ACCESS, std::string(dos_name) + " is no file");
    }
    fd_ = fd;
    opened_size_ = static_cast<uint64_t>(st.st_size);
    device_ = static_cast<uint64_t>(st.st_dev);
    inode_ = static_cast<uint64_t>(st.st_ino);
    name_ = std::string(dos_name);
    // An open that empties the file leaves nothing the others read ahead.
    if (mode == Mode::create_truncate) drop_same_file_windows();
    registry().insert(this);
}

// The flush comes before the window is looked at or filled, so a window includes the bytes
// gathered so far. Later writes drop it, so a valid window needs no check against pending_. An
// empty read does not count for an injected fault.
size_t HostFile::read_at(uint64_t offset, std::span<uint8_t> out) const {
    if (!out.empty()) check_file_fault(FileOperation::read, name_);
    flush_same_file();  // another object of the same file may hold its bytes
    if (read_ahead_ && !out.empty() && out.size() <= AHEAD_LIMIT / 2) return read_from_window(offset, out);
    return read_through(offset, out);
}

// Repeats after a signal and after a short read, so a result below out.size() means the end of the
// file. read_from_window() depends on this to set ahead_to_end_.
size_t HostFile::read_through(uint64_t offset, std::span<uint8_t> out) const {
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd(), out.data() + done, out.size() - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            raise_errno(name_);
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// Serves a small read from memory and refills the window from `offset` when it does not cover the
// whole read. With a window from 0 and 128-byte records, the read at 16256 still fits (16256 + 128
// = 16384); the one at 16384 refills.
size_t HostFile::read_from_window(uint64_t offset, std::span<uint8_t> out) const {
    // The lower bound is tested first because the offsets are unsigned and the subtraction would
    // wrap. Once the window reaches the end of the file, later offsets count as inside too: they
    // yield the bytes left, or none.
    const bool inside = ahead_valid_ && offset >= ahead_offset_ &&
                        (ahead_to_end_ || offset - ahead_offset_ + out.size() <= ahead_.size());
    if (!inside) {
        drop_window();
        ahead_.resize(AHEAD_LIMIT);
        ahead_.resize(read_through(offset, ahead_));
        ahead_offset_ = offset;
        ahead_to_end_ = ahead_.size() < AHEAD_LIMIT;
        // Set only after the read has succeeded: if read_through() raises, the object is left
        // without a valid window and windows_held stays correct.
        ahead_valid_ = true;
        ++windows_held;
    }
    const uint64_t at = offset - ahead_offset_;
    // A read at or past the end of the file returns 0 here, before the subtraction below could
    // wrap.
    if (at >= ahead_.size()) return 0;
    const size_t n = std::min(out.size(), static_cast<size_t>(ahead_.size() - at));
    std::copy_n(ahead_.begin() + static_cast<std::ptrdiff_t>(at), n, out.begin());
    return n;
}

// The one place that lowers windows_held; the early return keeps a window from being counted out
// twice.
void HostFile::drop_window() const {
    if (!ahead_valid_) return;
    ahead_valid_ = false;
    --windows_held;
}

void HostFile::drop_same_file_windows() const {
    drop_window();
    // Saves the walk over the registry on each write when no object holds a window.
    if (windows_held == 0) return;
    for (HostFile* file : registry())
        if (file->device_ == device_ && file->inode_ == inode_) file->drop_window();
}

// Adds the bytes to the current window if they fit, whatever their size. Otherwise the window is
// flushed first, which keeps the writes in order, and the bytes go straight to the file or start a
// new window. Without gather_ nothing is ever pending, so each write goes through.
void HostFile::write_at(uint64_t offset, std::span<const uint8_t> bytes) {
    if (bytes.empty()) return;
    check_file_fault(FileOperation::write, name_);
    (void)fd();  // a closed file is error 52 at the write, as ever
    drop_same_file_windows();
    // The test against pending_offset_ precedes the unsigned subtraction, which would wrap for an
    // earlier offset. A window from 5904 reaches to 71440, so 100 bytes at 71400 do not fit (65496
    // + 100 > 65536).
    if (pending_.empty() || offset < pending_offset_ || offset - pending_offset_ + bytes.size() > GATHER_LIMIT) {
        flush();
        if (!gather_ || bytes.size() > GATHER_LIMIT / 2) {
            write_through(offset, bytes);
            return;
        }
        // A new window, reaching a little before this write too: a file of
        // records often gets a header record after the records behind it.
        pending_offset_ = offset - std::min<uint64_t>(offset, GATHER_BEHIND);
    }
    const size_t at = static_cast<size_t>(offset - pending_offset_);
    // Both vectors grow together and keep one length. New places in written_ start as 0, so a gap
    // before this write stays unmarked and flush() skips it.
    if (at + bytes.size() > pending_.size()) {
        pending_.resize(at + bytes.size());
        written_.resize(at + bytes.size(), 0);
    }
    std::copy(bytes.begin(), bytes.end(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    std::fill_n(written_.begin() + static_cast<std::ptrdiff_t>(at), bytes.size(), uint8_t{1});
}

void HostFile::write_through(uint64_t offset, std::span<const uint8_t> bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd(), bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            raise_errno(name_);
        }
        done += static_cast<size_t>(n);
    }
}

// Gathered bytes may lie past the present end of the file, so they are written before it is
// measured.
uint64_t HostFile::size() const {
    flush_same_file();
    struct stat st {};
    if (::fstat(fd(), &st) != 0) raise_errno(name_);
    return static_cast<uint64_t>(st.st_size);
}

void HostFile::truncate(uint64_t length) {
    drop_same_file_windows();
    // Flushed after the cut, this object's gathered bytes could make the file longer again.
    flush();
    if (::ftruncate(fd(), static_cast<off_t>(length)) != 0) raise_errno(name_);
}

bool BinaryFile::open(std::string_view dos_name, bool create) {
    if (!create && !file_exists(dos_name)) return false;
    open_file(dos_name, create ? Mode::read_write_create : Mode::read_write);
    return true;
}

void BinaryFile::open_read(std::string_view dos_name) { open_file(dos_name, Mode::read); }

// The length is checked before open_file(), so a bad call neither closes the current file nor
// creates a new one.
void RecordFile::open(std::string_view dos_name, size_t record_length) {
    if (record_length == 0) raise_error(ERR_ILLEGAL_FUNCTION, "record length 0");
    open_file(dos_name, Mode::read_write_create);
    gather_writes();
    read_ahead();
    length_ = record_length;
}

void RecordFile::open_read(std::string_view dos_name, size_t record_length) {
    if (record_length == 0) raise_error(ERR_ILLEGAL_FUNCTION, "record length 0");
    open_file(dos_name, Mode::read);
    read_ahead();
    length_ = record_length;
}

// The whole of `out` is zeroed first, so whatever the file does not supply reads as zero. At most
// length_ bytes are asked for, which keeps a larger buffer from receiving part of the next record.
// Record 3 of length 128 starts at 2 * 128 = 256.
bool RecordFile::read_record(int n, std::span<uint8_t> out) const {
    if (n < 1) raise_error(ERR_ILLEGAL_FUNCTION, "record number below 1 in " + name());
    std::fill(out.begin(), out.end(), uint8_t{0});
    const size_t want = std::min(out.size(), length_);
    return read_at(static_cast<uint64_t>(n - 1) * length_, out.first(want)) > 0;
}

// Gives length_ zero bytes for a record past the end; a caller that must tell the two apart needs
// the other overload.
std::vector<uint8_t> RecordFile::read_record(int n) const {
    std::vector<uint8_t> rec(length_);
    read_record(n, std::span<uint8_t>(rec));
    return rec;
}

// Writes a full record every time: shorter data is padded with zero bytes, longer data is cut at
// length_.
void RecordFile::write_record(int n, std::span<const uint8_t> bytes) {
    if (n < 1) raise_error(ERR_ILLEGAL_FUNCTION, "record number below 1 in " + name());
    std::vector<uint8_t> rec(length_, uint8_t{0});
    std::copy_n(bytes.begin(), std::min(bytes.size(), length_), rec.begin());
    write_at(static_cast<uint64_t>(n - 1) * length_, rec);
}

int RecordFile::record_count() const {
    // Rounds up, so a short last record counts: 250 bytes at length 100 give 349 / 100 = 3.
    return static_cast<int>((size() + length_ - 1) / length_);
}

void TextWriter::create(std::string_view dos_name) {
    open_file(dos_name, Mode::create_truncate);
    gather_writes();
    position_ = 0;
}

void TextWriter::append(std::string_view dos_name) {
    open_file(dos_name, Mode::read_write_create);
    gather_writes();
    position_ = size();
}

// position_ moves on only after write_at() returns, so a write that raises leaves it where it was.
void TextWriter::write(std::string_view bytes) {
    write_at(position_, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    position_ += bytes.size();
}

// The end byte itself is cut off along with what follows it. If the read raises, the earlier text
// and position remain.
void TextReader::open(std::string_view dos_name, bool stop_at_end_byte) {
    data_ = read_whole_file(dos_name);
    if (stop_at_end_byte) {
        const size_t end = data_.find('\x1A');
        if (end != std::string::npos) data_.resize(end);
    }
    pos_ = 0;
}

namespace {

// The line of `text` that starts at `pos`, without its line end; `pos` moves
// past it.
std::string next_line(std::string_view text, size_t& pos) {
    const size_t lf = text.find('\n', pos);
    const size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::string line(text.substr(pos, end - pos));
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

std::optional<std::string> TextReader::read_line() {
    if (at_end()) return std::nullopt;
    return next_line(data_, pos_);
}

// A final LF adds no empty line: for "a\n" pos reaches 2, the size of the text, and the loop ends
// with one line.
std::vector<std::string> text_lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) lines.push_back(next_line(text, pos));
    return lines;
}

namespace {

// Opens an existing file for reading (as read_whole_file and file_size_of
// do): -1 with errno set when there is none; other failures raise (a bad
// name, a directory of the name missing, a link on the way or in place of
// the file).
int open_existing(std::string_view dos_name, bool missing_is_53) {
    const HostLocation spelled = dos_location(dos_name);
    const int flags = O_RDONLY | O_NONBLOCK;
    int fd = open_as_spelled(spelled, flags);
    if (fd >= 0) return fd;
    const int err = errno;
    const HostLocation at = host_location(spelled, err == ENOENT);
    if (surely_missing(spelled, at)) {
        errno = ENOENT;
        return -1;
    }
    ParentDirectory dir(dos_name, at, missing_is_53);
    return dir.open_leaf(flags);
}

}  // namespace

bool file_size_of(std::string_view dos_name, uint64_t& size) {
    flush_files();
    int fd = -1;
    try {
        fd = open_existing(dos_name, false);
    } catch (const RuntimeError&) {
        return false;  // a bad name, a missing directory, a link: no file to open
    }
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!ok) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool file_exists(std::string_view dos_name) {
    uint64_t size = 0;
    return file_size_of(dos_name, size);
}

void delete_file(std::string_view dos_name) {
    // The name as spelled first, in one call.
    const HostLocation spelled = dos_location(dos_name);
    flush_files();
    bool own = false;
    const int way = directory_as_spelled(spelled, own);
    if (way != -1) {
        const int failed = ::unlinkat(way, spelled.parts.back().c_str(), 0);
        if (own) ::close(way);
        if (failed == 0) {
            note_name_removed(spelled);
            return;
        }
    }
    ParentDirectory dir(dos_name, true);
    int failed = ::unlinkat(dir.fd(), dir.leaf(), 0);
    if (failed != 0 && errno == ENOENT && dir.folder_replaced()) failed = ::unlinkat(dir.fd(), dir.leaf(), 0);
    const int err = errno;
    forget_directory_listings();
    errno = err;
    if (failed != 0) raise_errno(std::string(dos_name));
}

void delete_if_present(std::string_view dos_name) {
    if (file_exists(dos_name)) delete_file(dos_name);
}

namespace {

// Renames in one call when both names lie in one directory of the drive,
// spelled as the directory holds them: `from` as given, `to` as given when a
// name so spelled is there, else as the listing spells it. False when it did
// not (the caller then takes the whole way).
bool rename_as_spelled(std::string_view from, std::string_view to) {
    const HostLocation source = dos_location(from);
    HostLocation target = dos_location(to);
    if (source.root != target.root || source.parts.size() != target.parts.size() ||
        !std::equal(source.parts.begin(), source.parts.end() - 1, target.parts.begin()))
        return false;
    bool own = false;
    const int way = directory_as_spelled(source, own);
    if (way == -1) return false;
    bool done = false;
    struct stat st {};
    if (::fstatat(way, target.parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            const HostLocation at = host_location(target, true);
            if (std::equal(at.parts.begin(), at.parts.end() - 1, target.parts.begin())) target = at;
            else target.parts.clear();
        } else {
            target.parts.clear();
        }
    }
    if (!target.parts.empty())
        done = ::renameat(way, source.parts.back().c_str(), way, target.parts.back().c_str()) == 0;
    if (own) ::close(way);
    if (done) {
        note_name_removed(source);
        note_name_made(target);
    }
    return done;
}

}  // namespace

void rename_file(std::string_view from, std::string_view to) {
    flush_files();
    if (rename_as_spelled(from, to)) return;
    // Both names beneath their drive: a link in place of the target is
    // replaced by the file, never written through.
    ParentDirectory source(from, true);
    ParentDirectory target(to, true);
    int failed = ::renameat(source.fd(), source.leaf(), target.fd(), target.leaf());
    if (failed != 0 && errno == ENOENT && (source.folder_replaced() || target.folder_replaced()))
        failed = ::renameat(source.fd(), source.leaf(), target.fd(), target.leaf());
    const int err = errno;
    forget_directory_listings();
    errno = err;
    if (failed != 0) raise_errno(std::string(from));
}

namespace {

// The bytes of the open file `fd` from where it stands (its start) to its
// end; the file is closed. `size` is the length fstat gave at the open: the
// bytes are read straight into the result, room for one more than that, so
// that a read that stops short at exactly `size` bytes is the end of the file
// without another call; a file that is longer or shorter by now is read on
// until a read finds nothing. A failed read raises the run-time error of its
// kind.
std::string read_to_end(int fd, std::string_view dos_name, uint64_t size) {
    std::string data;
    data.resize(static_cast<size_t>(size) + 1);
    size_t got = 0;
    for (;;) {
        if (got == data.size()) data.resize(data.size() * 2);
        const size_t asked = data.size() - got;
        const ssize_t n = ::read(fd, data.data() + got, asked);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            raise_error(error_number_for_errno(err), std::string(dos_name));
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
        if (static_cast<size_t>(n) < asked && got == size) break;
    }
    ::close(fd);
    data.resize(got);
    return data;
}

}  // namespace

std::string read_whole_file(std::string_view dos_name) {
    (void)dos_location(dos_name);  // a bad name is refused before any fault is injected
    check_file_fault(FileOperation::open, dos_name);
    flush_files();
    const int fd = open_existing(dos_name, true);
    if (fd < 0) raise_errno(std::string(dos_name));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        raise_error(ERR_PATH_ACCESS, std::string(dos_name) + " is no file");
    }
    std::string data = read_to_end(fd, dos_name, static_cast<uint64_t>(st.st_size));
    check_file_fault(FileOperation::read, dos_name);
    return data;
}

bool read_file_up_to(std::string_view dos_name, uint64_t limit, std::string& data) {
    flush_files();
    int fd = -1;
    try {
        fd = open_existing(dos_name, false);
    } catch (const RuntimeError&) {
        return false;  // a bad name, a missing directory, a link: no file to read
    }
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > limit) {
        ::close(fd);
        return false;
    }
    // From here as read_whole_file: an open and a read that a fault can fail.
    try {
        check_file_fault(FileOperation::open, dos_name);
    } catch (const RuntimeError&) {
        ::close(fd);
        throw;
    }
    data = read_to_end(fd, dos_name, static_cast<uint64_t>(st.st_size));
    check_file_fault(FileOperation::read, dos_name);
    return true;
}

// close() removes its object from the registry even when it raises, so the loop starts from
// begin() each time and still comes to an end.
void close_all_files() {
    auto& files = registry();
    std::optional<RuntimeError> failed;
    while (!files.empty()) {
        try {
            (*files.begin())->close();
        } catch (const RuntimeError& e) {
            if (!failed) failed = e;
        }
    }
    if (failed) throw *failed;
}

// An open object is in the registry itself, so this flushes its own bytes too.
void HostFile::flush_same_file() const {
    for (HostFile* file : registry())
        if (file->device_ == device_ && file->inode_ == inode_) file->flush();
}

void flush_files() {
    for (HostFile* file : registry()) file->flush();
}

int open_file_count() { return static_cast<int>(registry().size()); }

}  // namespace vx
