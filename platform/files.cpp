#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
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

// The directory that holds a file, opened beneath its drive's folder: each
// directory on the way is opened from the one before it without following a
// link, so that no name leads out of its drive whatever links were planted
// in it. A link on the way is run-time error 75; a directory that does not
// exist is error 76 for an open, or (`missing_is_53`) 53 as the file
// itself would be for a delete, a rename or a whole read.
class ParentDirectory {
public:
    explicit ParentDirectory(std::string_view dos_name, bool missing_is_53 = false)
        : ParentDirectory(dos_name, host_location(dos_name), missing_is_53) {}
    // The same for a name whose location the caller has found already.
    ParentDirectory(std::string_view dos_name, const HostLocation& at, bool missing_is_53 = false) : name_(dos_name) {
        leaf_ = at.parts.back();
        fd_ = ::open(at.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            if (errno == ENOENT || errno == ENOTDIR) raise_error(ERR_PATH_NOT_FOUND, name_ + ": the drive's folder is missing");
            raise_errno(name_);
        }
        for (size_t i = 0; i + 1 < at.parts.size(); ++i) {
            const int next = ::openat(fd_, at.parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0) {
                const int err = errno;
                refuse_link(at.parts[i]);
                ::close(fd_);
                fd_ = -1;
                if (err == ENOENT || err == ENOTDIR)
                    raise_error(missing_is_53 ? ERR_FILE_NOT_FOUND : ERR_PATH_NOT_FOUND, name_ + ": no such directory");
                errno = err;
                raise_errno(name_);
            }
            ::close(fd_);
            fd_ = next;
        }
    }
    ~ParentDirectory() {
        if (fd_ >= 0) ::close(fd_);
    }
    ParentDirectory(const ParentDirectory&) = delete;
    ParentDirectory& operator=(const ParentDirectory&) = delete;

    int fd() const { return fd_; }
    const char* leaf() const { return leaf_.c_str(); }

    // Raises error 75 when `entry` of this directory is a link (closing it first).
    void refuse_link(const std::string& entry) {
        struct stat st {};
        if (::fstatat(fd_, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            raise_error(ERR_PATH_ACCESS, name_ + ": " + entry + " is a link, not followed");
        }
    }

    // Opens the file itself with `flags` (never following a link in its place);
    // returns the descriptor, or -1 with errno set. A link is error 75.
    int open_leaf(int flags) {
        const int fd = ::openat(fd_, leaf_.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            const int err = errno;
            if (err == ELOOP || err == ENOTDIR || err == EEXIST) refuse_link(leaf_);
            errno = err;
        }
        return fd;
    }

private:
    std::string name_;
    std::string leaf_;
    int fd_ = -1;
};

}  // namespace

HostFile::~HostFile() {
    try {
        close();
    } catch (const RuntimeError& e) {
        // A destructor cannot raise: the write that failed is said here.
        std::fprintf(stderr, "%s\n", e.detail.c_str());
    }
}

HostFile::HostFile(HostFile&& other) noexcept
    : fd_(other.fd_), name_(std::move(other.name_)), pending_(std::move(other.pending_)),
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

void HostFile::flush() const {
    if (pending_.empty() || fd_ < 0) return;
    // Taken out first: a failed write is raised once, not again at the close.
    const std::vector<uint8_t> bytes = std::move(pending_);
    const std::vector<uint8_t> written = std::move(written_);
    pending_.clear();
    written_.clear();
    // Each run of written bytes in one call.
    size_t at = 0;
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
    const HostLocation at = host_location(dos_name);  // a bad name is refused before any fault is injected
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
    ParentDirectory dir(dos_name, at);  // a directory of the name that does not exist is "path not found"
    const int fd = dir.open_leaf(flags);
    if (fd < 0) raise_errno(std::string(dos_name));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        raise_error(ERR_PATH_ACCESS, std::string(dos_name) + " is no file");
    }
    if (mode == Mode::read_write_create || mode == Mode::create_truncate) forget_directory_listings();
    fd_ = fd;
    device_ = static_cast<uint64_t>(st.st_dev);
    inode_ = static_cast<uint64_t>(st.st_ino);
    name_ = std::string(dos_name);
    // An open that empties the file leaves nothing the others read ahead.
    if (mode == Mode::create_truncate) drop_same_file_windows();
    registry().insert(this);
}

size_t HostFile::read_at(uint64_t offset, std::span<uint8_t> out) const {
    if (!out.empty()) check_file_fault(FileOperation::read, name_);
    flush_same_file();  // another object of the same file may hold its bytes
    if (read_ahead_ && !out.empty() && out.size() <= AHEAD_LIMIT / 2) return read_from_window(offset, out);
    return read_through(offset, out);
}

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

size_t HostFile::read_from_window(uint64_t offset, std::span<uint8_t> out) const {
    const bool inside = ahead_valid_ && offset >= ahead_offset_ &&
                        (ahead_to_end_ || offset - ahead_offset_ + out.size() <= ahead_.size());
    if (!inside) {
        drop_window();
        ahead_.resize(AHEAD_LIMIT);
        ahead_.resize(read_through(offset, ahead_));
        ahead_offset_ = offset;
        ahead_to_end_ = ahead_.size() < AHEAD_LIMIT;
        ahead_valid_ = true;
        ++windows_held;
    }
    const uint64_t at = offset - ahead_offset_;
    if (at >= ahead_.size()) return 0;
    const size_t n = std::min(out.size(), static_cast<size_t>(ahead_.size() - at));
    std::copy_n(ahead_.begin() + static_cast<std::ptrdiff_t>(at), n, out.begin());
    return n;
}

void HostFile::drop_window() const {
    if (!ahead_valid_) return;
    ahead_valid_ = false;
    --windows_held;
}

void HostFile::drop_same_file_windows() const {
    drop_window();
    if (windows_held == 0) return;
    for (HostFile* file : registry())
        if (file->device_ == device_ && file->inode_ == inode_) file->drop_window();
}

void HostFile::write_at(uint64_t offset, std::span<const uint8_t> bytes) {
    if (bytes.empty()) return;
    check_file_fault(FileOperation::write, name_);
    (void)fd();  // a closed file is error 52 at the write, as ever
    drop_same_file_windows();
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

uint64_t HostFile::size() const {
    flush_same_file();
    struct stat st {};
    if (::fstat(fd(), &st) != 0) raise_errno(name_);
    return static_cast<uint64_t>(st.st_size);
}

void HostFile::truncate(uint64_t length) {
    drop_same_file_windows();
    flush();
    if (::ftruncate(fd(), static_cast<off_t>(length)) != 0) raise_errno(name_);
}

bool BinaryFile::open(std::string_view dos_name, bool create) {
    if (!create && !file_exists(dos_name)) return false;
    open_file(dos_name, create ? Mode::read_write_create : Mode::read_write);
    return true;
}

void BinaryFile::open_read(std::string_view dos_name) { open_file(dos_name, Mode::read); }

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

bool RecordFile::read_record(int n, std::span<uint8_t> out) const {
    if (n < 1) raise_error(ERR_ILLEGAL_FUNCTION, "record number below 1 in " + name());
    std::fill(out.begin(), out.end(), uint8_t{0});
    const size_t want = std::min(out.size(), length_);
    return read_at(static_cast<uint64_t>(n - 1) * length_, out.first(want)) > 0;
}

std::vector<uint8_t> RecordFile::read_record(int n) const {
    std::vector<uint8_t> rec(length_);
    read_record(n, std::span<uint8_t>(rec));
    return rec;
}

void RecordFile::write_record(int n, std::span<const uint8_t> bytes) {
    if (n < 1) raise_error(ERR_ILLEGAL_FUNCTION, "record number below 1 in " + name());
    std::vector<uint8_t> rec(length_, uint8_t{0});
    std::copy_n(bytes.begin(), std::min(bytes.size(), length_), rec.begin());
    write_at(static_cast<uint64_t>(n - 1) * length_, rec);
}

int RecordFile::record_count() const {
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

void TextWriter::write(std::string_view bytes) {
    write_at(position_, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    position_ += bytes.size();
}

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

std::vector<std::string> text_lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) lines.push_back(next_line(text, pos));
    return lines;
}

bool file_size_of(std::string_view dos_name, uint64_t& size) {
    flush_files();
    int fd = -1;
    try {
        ParentDirectory dir(dos_name);
        fd = dir.open_leaf(O_RDONLY | O_NONBLOCK);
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
    ParentDirectory dir(dos_name, true);
    flush_files();
    const int failed = ::unlinkat(dir.fd(), dir.leaf(), 0);
    forget_directory_listings();
    if (failed != 0) raise_errno(std::string(dos_name));
}

void delete_if_present(std::string_view dos_name) {
    if (file_exists(dos_name)) delete_file(dos_name);
}

void rename_file(std::string_view from, std::string_view to) {
    // Both names beneath their drive: a link in place of the target is
    // replaced by the file, never written through.
    ParentDirectory source(from, true);
    ParentDirectory target(to, true);
    flush_files();
    const int failed = ::renameat(source.fd(), source.leaf(), target.fd(), target.leaf());
    forget_directory_listings();
    if (failed != 0) raise_errno(std::string(from));
}

std::string read_whole_file(std::string_view dos_name) {
    const HostLocation at = host_location(dos_name);
    check_file_fault(FileOperation::open, dos_name);
    flush_files();
    ParentDirectory dir(dos_name, at, true);
    const int fd = dir.open_leaf(O_RDONLY | O_NONBLOCK);
    if (fd < 0) raise_errno(std::string(dos_name));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        raise_error(ERR_PATH_ACCESS, std::string(dos_name) + " is no file");
    }
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            raise_error(error_number_for_errno(err), std::string(dos_name));
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    check_file_fault(FileOperation::read, dos_name);
    return data;
}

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

void HostFile::flush_same_file() const {
    for (HostFile* file : registry())
        if (file->device_ == device_ && file->inode_ == inode_) file->flush();
}

void flush_files() {
    for (HostFile* file : registry()) file->flush();
}

int open_file_count() { return static_cast<int>(registry().size()); }

}  // namespace vx
