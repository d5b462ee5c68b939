#include "platform/lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace vx {

namespace fs = std::filesystem;

namespace {

constexpr size_t HOLDER_TEXT_MAX = 200;    // the holder's words shown at most
constexpr size_t HOLDER_RECORD_SIZE = 64;  // the words padded with blanks to this length
constexpr int HOLDER_WORDS_TRIES = 100;         // reads of a holder's words that name no live process
constexpr int HOLDER_WORDS_PAUSE_US = 10000;    // the pause between two of them

// Opens the lock file of `root` without following a link planted in its
// place. Not close-on-exec: the chain's programs hold the lock with it.
// `st` gets what fstat says of it (its device and inode stay those of the
// descriptor for good).
int open_lock_file(const fs::path& file, std::string& why, struct stat& st) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0644);
    if (fd < 0) {
        why = file.string() + ": " + (errno == ELOOP ? std::string("is a symbolic link") : std::strerror(errno));
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = file.string() + ": is no regular file";
        return -1;
    }
    return fd;
}

// The holder's words as its file holds them, printable characters only.
std::string holder_text(int fd) {
    char buf[HOLDER_TEXT_MAX];
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    std::string text;
    for (ssize_t i = 0; i < n; ++i)
        if (buf[i] >= 0x20 && buf[i] < 0x7F) text += buf[i];
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text.empty() ? std::string("another run") : text;
}

// The process that the holder's words "... (process N)" name, or 0.
long named_process(const std::string& words) {
    const std::string mark = "(process ";
    const size_t at = words.rfind(mark);
    if (at == std::string::npos) return 0;
    return std::strtol(words.c_str() + at + mark.size(), nullptr, 10);
}

// True when the holder's words name a process that is there.
bool names_live_process(const std::string& words) {
    const long pid = named_process(words);
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// The words are written over the last holder's in one write of a fixed
// length, never truncated first, so that a second run reading them
// meanwhile reads the one or the other, not a blank.
void write_holder_words(int fd, std::string_view who) {
    std::string words = std::string(who) + " (process " + std::to_string(::getpid()) + ")";
    words.resize(std::max(words.size(), HOLDER_RECORD_SIZE), ' ');
    if (::pwrite(fd, words.data(), words.size(), 0) != static_cast<ssize_t>(words.size()) ||
        ::ftruncate(fd, static_cast<off_t>(words.size())) != 0) {
        // the lock holds without its words; a second run then names "another run"
    }
}

int lock_file(int fd, int how) {
    int r;
    while ((r = ::flock(fd, how)) != 0 && errno == EINTR) {
    }
    return r;
}

// True when the open file that fstat described in `open_st` is still the
// file that `file` names (not removed or replaced since it was opened); an
// open file's device and inode never change, so the fstat of its open serves.
bool still_named(const struct stat& open_st, const fs::path& file) {
    struct stat named_st {};
    return ::lstat(file.c_str(), &named_st) == 0 && open_st.st_ino == named_st.st_ino &&
           open_st.st_dev == named_st.st_dev;
}

}  // namespace

InstallationLock::Take InstallationLock::take(const fs::path& root, std::string_view who, bool wait,
                                              std::string& holder,
                                              const std::function<void(const std::string&)>& waiting) {
    release();
    const fs::path file = root / INSTALLATION_LOCK_FILE;
    for (;;) {
        struct stat opened {};
        const int fd = open_lock_file(file, holder, opened);
        if (fd < 0) return Take::failed;
        bool got = lock_file(fd, LOCK_EX | LOCK_NB) == 0;
        int lock_errno = got ? 0 : errno;
        // A holder writes its words just after it has the lock: words that
        // name no live process are the last holder's, read in between; they
        // are read again until the new holder's are there.
        for (int tries = 0; !got && lock_errno == EWOULDBLOCK; ++tries) {
            holder = holder_text(fd);
            if (names_live_process(holder) || tries == HOLDER_WORDS_TRIES) break;
            ::usleep(HOLDER_WORDS_PAUSE_US);
            got = lock_file(fd, LOCK_EX | LOCK_NB) == 0;
            lock_errno = got ? 0 : errno;
        }
        if (!got) {
            if (lock_errno != EWOULDBLOCK) {
                holder = file.string() + ": " + std::strerror(lock_errno);
                ::close(fd);
                return Take::failed;
            }
            if (!names_live_process(holder)) holder = "another run";
            if (!wait) {
                ::close(fd);
                return Take::busy;
            }
            if (waiting) waiting(holder);
            if (lock_file(fd, LOCK_EX) != 0) {
                holder = file.string() + ": " + std::strerror(errno);
                ::close(fd);
                return Take::failed;
            }
        }
        // A holder that forgot its file (a kept work folder) removed it
        // before it let go: lock the file that the name gives now.
        if (!still_named(opened, file)) {
            ::close(fd);
            continue;
        }
        write_holder_words(fd, who);
        fd_ = fd;
        file_ = file;
        return Take::held;
    }
}

namespace {

// The descriptor VX_LOCK names, when it is open on the lock file of `root`
// (the same file as the name gives now); -1 otherwise.
int inherited_lock_file(const fs::path& root) {
    const char* text = std::getenv(LOCK_VARIABLE);
    if (text == nullptr || *text < '0' || *text > '9') return -1;
    char* end = nullptr;
    errno = 0;
    const long fd = std::strtol(text, &end, 10);
    if (*end != '\0' || errno != 0 || fd < 0 || fd > INT32_MAX) return -1;
    struct stat st {};
    if (::fstat(static_cast<int>(fd), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return still_named(st, root / INSTALLATION_LOCK_FILE) ? static_cast<int>(fd) : -1;
}

}  // namespace

InstallationLock::Take InstallationLock::take_for_program(const fs::path& root, std::string_view who,
                                                          std::string& holder) {
    release();
    const fs::path file = root / INSTALLATION_LOCK_FILE;
    if (const int fd = inherited_lock_file(root); fd >= 0) {
        // The lock of this open file is the run's own: taking it again
        // through the same descriptor succeeds; through another run's open
        // file it fails at once.
        if (lock_file(fd, LOCK_EX | LOCK_NB) == 0) {
            // The words are this program's when no run held the lock before
            // (the one that named it has let go) and when they name this
            // process (a program before this one in its place took it).
            const std::string words = holder_text(fd);
            if (!names_live_process(words) || named_process(words) == ::getpid()) write_holder_words(fd, who);
            fd_ = fd;
            file_ = file;
            hand_on();
            return Take::held;
        }
        if (errno != EWOULDBLOCK) {
            holder = file.string() + ": " + std::strerror(errno);
            return Take::failed;
        }
        // Another run holds the file that this descriptor names: refused
        // below, as without a descriptor.
    }
    const Take got = take(root, who, false, holder);
    if (got == Take::held) hand_on();
    return got;
}

void InstallationLock::hand_on() const {
    if (fd_ < 0) return;
    ::setenv(LOCK_VARIABLE, std::to_string(fd_).c_str(), 1);
}

void InstallationLock::release() {
    if (fd_ < 0) return;
    ::close(fd_);  // the lock ends with the last descriptor of the open file
    fd_ = -1;
}

void InstallationLock::release_and_forget() {
    if (fd_ >= 0) ::unlink(file_.c_str());
    release();
}

std::string installation_busy_line(std::string_view command, const fs::path& root, const std::string& holder,
                                   bool can_wait) {
    return std::string(command) + ": the installation " + root.string() + " is in use by " + holder +
           "; run again when it has ended" + (can_wait ? ", or with --wait" : "");
}

int remove_abandoned_run_folders(const fs::path& base, std::string_view prefix) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path folder = it->path();
        if (folder.filename().string().rfind(prefix, 0) != 0) continue;
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        const fs::path file = folder / INSTALLATION_LOCK_FILE;
        const int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;  // a kept folder, or one that is still being made
        struct stat lock_st {};
        // An empty lock file: its run made it and has not locked it yet.
        const bool abandoned = ::fstat(fd, &lock_st) == 0 && S_ISREG(lock_st.st_mode) && lock_st.st_size > 0 &&
                               lock_file(fd, LOCK_EX | LOCK_NB) == 0 && still_named(lock_st, file);
        if (abandoned) {
            std::error_code ignored;
            if (fs::remove_all(folder, ignored) > 0 && !ignored) ++removed;
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace vx
