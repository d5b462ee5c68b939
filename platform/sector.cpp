#include "platform/sector.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <string>

#include "platform/dos_path.h"
#include "platform/errors.h"
#include "platform/file_faults.h"
#include "platform/files.h"

namespace vx {

namespace {

// The image as this program last read it, with the marks of its file then
// (device, inode, size, modification and change times) and the time of the
// read. Every program reads the image several times (the probe, the bind,
// the service's load), and nothing in a session changes it: a read whose
// file shows the same marks takes the bytes held. Marks alone cannot tell
// two writes within one tick of the file system's clock apart, so the bytes
// held count only for a file last changed before the tick of their read:
// any later write leaves a time no earlier than that.
struct HeldImage {
    bool valid = false;
    std::string path;  // the image's host path, in its drive's folder
    struct stat marks {};
    timespec read_at{};
    ServiceImage bytes{};
};

HeldImage& held_image() {
    static HeldImage held;
    return held;
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The file's marks now, its link not followed; false when it is no regular file.
bool marks_of(const std::string& path, struct stat& st) {
    return ::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

bool still_held(const HeldImage& held, const std::string& path) {
    if (!held.valid || held.path != path) return false;
    struct stat now {};
    if (!marks_of(path, now)) return false;
    const struct stat& then = held.marks;
    return now.st_dev == then.st_dev && now.st_ino == then.st_ino && now.st_size == then.st_size &&
           same_time(now.st_mtim, then.st_mtim) && same_time(now.st_ctim, then.st_ctim) &&
           before(now.st_mtim, held.read_at) && before(now.st_ctim, held.read_at);
}

// A file open for reading whose marks can be asked.
class ImageFile : public BinaryFile {
public:
    using HostFile::fd;
};

}  // namespace

std::optional<ServiceImage> read_service_image(int drive_number) {
    const auto root = drive_root_number(drive_number);
    if (!root) return std::nullopt;
    const std::string name = std::string(1, static_cast<char>('A' + drive_number)) + ":\\" + SERVICE_IMAGE_NAME;
    HeldImage& held = held_image();
    const std::string path = (*root / SERVICE_IMAGE_NAME).string();
    try {
        flush_files();  // what any file of this program still holds, as an open does
        if (still_held(held, path)) {
            // As the read of the file would: an open and a read that an
            // injected fault can fail.
            check_file_fault(FileOperation::open, name);
            check_file_fault(FileOperation::read, name);
            return held.bytes;
        }
        held.valid = false;
        timespec read_at{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &read_at);
        ImageFile file;
        file.open_read(name);
        ServiceImage image{};
        if (file.read_at(0, image) < SERVICE_IMAGE_SIZE) return std::nullopt;
        // A read that follows takes these bytes only while the file of the
        // path itself (not another spelling of the name) shows these marks.
        struct stat opened {};
        if (::fstat(file.fd(), &opened) == 0) {
            held.path = path;
            held.marks = opened;
            held.read_at = read_at;
            held.bytes = image;
            held.valid = true;
        }
        return image;
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
}

std::optional<std::array<uint8_t, SECTOR_SIZE>> read_sector0(int drive_number) {
    const auto image = read_service_image(drive_number);
    if (!image) return std::nullopt;
    std::array<uint8_t, SECTOR_SIZE> sector{};
    // Stays in bounds because the image holds 1024 bytes, twice the 512 copied.
    std::copy_n(image->begin(), SECTOR_SIZE, sector.begin());
    return sector;
}

}  // namespace vx
