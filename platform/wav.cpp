#include "platform/wav.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/speaker.h"

namespace vx {

namespace {

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The header of a file of `samples` samples.
std::vector<uint8_t> header(uint32_t samples) {
    std::vector<uint8_t> h(WAV_HEADER_BYTES);
    std::memcpy(&h[0], "RIFF", 4);
    put32(&h[4], 36 + samples);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    put32(&h[16], 16);
    put16(&h[20], 1);
    put16(&h[22], 1);
    put32(&h[24], WAV_SAMPLE_RATE);
    put32(&h[28], WAV_SAMPLE_RATE);
    put16(&h[32], 1);
    put16(&h[34], 8);
    std::memcpy(&h[36], "data", 4);
    put32(&h[40], samples);
    return h;
}

}  // namespace

namespace {

// Opens the sound file without following a link in its place: an existing
// file for reading and writing, else a new one (exclusive creation, so that
// a link planted meanwhile is not followed either). Null with the reason.
std::FILE* open_sound_file(const std::string& path, bool& existed, std::string& error) {
    existed = true;
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        existed = false;
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    }
    if (fd < 0) {
        error = errno == ELOOP ? path + " is a symbolic link; it is not written through"
                               : "cannot " + std::string(existed ? "open " : "create ") + path + ": " + std::strerror(errno);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, existed ? "r+b" : "w+b");
    if (f == nullptr) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        ::close(fd);
    }
    return f;
}

}  // namespace

WavWriter::WavWriter(const std::string& path) : path_(path) {
    bool existed = false;
    std::FILE* f = open_sound_file(path, existed, error_);
    if (f == nullptr) return;
    if (existed) {
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        if (size > 0) {
            // continue only a file of our own form whose lengths agree with its size
            uint8_t h[WAV_HEADER_BYTES];
            std::fseek(f, 0, SEEK_SET);
            const bool read = std::fread(h, 1, sizeof h, f) == sizeof h;
            const std::vector<uint8_t> expected = header(read ? get32(&h[40]) : 0);
            if (!read || std::memcmp(h, expected.data(), WAV_HEADER_BYTES) != 0 ||
                size != static_cast<long>(WAV_HEADER_BYTES + get32(&h[40]))) {
                std::fclose(f);
                error_ = path + " is not a sound file of this system; it is left as it is";
                return;
            }
            samples_ = get32(&h[40]);
            disk_samples_ = samples_;
            header_on_disk_ = true;
            written_seconds_ = static_cast<double>(samples_) / WAV_SAMPLE_RATE;
        }
    }
    file_ = f;
    write_header();
}

WavWriter::~WavWriter() {
    if (file_) std::fclose(file_);
}

bool WavWriter::write_header() {
    const std::vector<uint8_t> h = header(samples_);
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), file_) != h.size() ||
        std::fflush(file_) != 0) {
        write_failed();
        return false;
    }
    disk_samples_ = samples_;
    header_on_disk_ = true;
    return true;
}

void WavWriter::write_failed() { stop("cannot write " + path_ + ": " + std::strerror(errno)); }

void WavWriter::stop(const std::string& reason) {
    error_ = reason;
    // the file itself, not the name: what is there now may be something else
    const int fd = ::dup(::fileno(file_));
    std::fclose(file_);
    file_ = nullptr;
    // cut off what the last header does not count, so the file stays a valid
    // WAV (a fresh file whose header never got out is left empty); a device
    // is no regular file and is not cut
    const off_t good = header_on_disk_ ? static_cast<off_t>(WAV_HEADER_BYTES + disk_samples_) : 0;
    if (fd >= 0) {
        (void)!::ftruncate(fd, good);
        ::close(fd);
    }
}

void WavWriter::add(double frequency, double seconds) {
    if (!file_ || !(seconds > 0)) return;
    // the samples of this tone: those between the rounded start and end times
    const double end_seconds = written_seconds_ + seconds;
    if (!(end_seconds * WAV_SAMPLE_RATE < WAV_MAX_SAMPLES)) {
        stop(path_ + " would grow beyond the 4 GB a WAV file can hold");
        return;
    }
    const auto start = static_cast<uint64_t>(std::llround(written_seconds_ * WAV_SAMPLE_RATE));
    const auto end = static_cast<uint64_t>(std::llround(end_seconds * WAV_SAMPLE_RATE));
    written_seconds_ = end_seconds;
    if (end <= start) return;
    const bool audible = frequency > 0 && frequency != SILENT_FREQUENCY && frequency < WAV_SAMPLE_RATE / 2.0;
    if (std::fseek(file_, 0, SEEK_END) != 0) {
        write_failed();
        return;
    }
    // written a piece at a time: a long tone needs no buffer of its length
    constexpr uint64_t PIECE = 1 << 16;
    std::vector<uint8_t> samples;
    for (uint64_t done = 0; done < end - start;) {
        const uint64_t n = std::min(PIECE, end - start - done);
        samples.assign(n, 0x80);
        if (audible) {
            for (uint64_t i = 0; i < n; ++i) {
                const double phase = std::fmod(static_cast<double>(done + i) * frequency / WAV_SAMPLE_RATE, 1.0);
                samples[i] = phase < 0.5 ? 0xC0 : 0x40;
            }
        }
        if (std::fwrite(samples.data(), 1, n, file_) != n) {
            write_failed();
            return;
        }
        done += n;
    }
    samples_ += static_cast<uint32_t>(end - start);
    write_header();
}

}  // namespace vx
