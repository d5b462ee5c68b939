#include "platform/wav.h"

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

WavWriter::WavWriter(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (f) {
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
            written_seconds_ = static_cast<double>(samples_) / WAV_SAMPLE_RATE;
        }
    } else {
        f = std::fopen(path.c_str(), "w+b");
        if (!f) {
            error_ = "cannot create " + path + ": " + std::strerror(errno);
            return;
        }
    }
    file_ = f;
    write_header();
}

WavWriter::~WavWriter() {
    if (file_) std::fclose(file_);
}

void WavWriter::write_header() {
    const std::vector<uint8_t> h = header(samples_);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(h.data(), 1, h.size(), file_);
    std::fflush(file_);
}

void WavWriter::add(double frequency, double seconds) {
    if (!file_ || !(seconds > 0)) return;
    // the samples of this tone: those between the rounded start and end times
    const double end_seconds = written_seconds_ + seconds;
    const auto start = static_cast<uint64_t>(std::llround(written_seconds_ * WAV_SAMPLE_RATE));
    const auto end = static_cast<uint64_t>(std::llround(end_seconds * WAV_SAMPLE_RATE));
    written_seconds_ = end_seconds;
    if (end <= start) return;
    const bool audible = frequency > 0 && frequency != SILENT_FREQUENCY && frequency < WAV_SAMPLE_RATE / 2.0;
    std::vector<uint8_t> samples(end - start, 0x80);
    if (audible) {
        for (size_t i = 0; i < samples.size(); ++i) {
            const double phase = std::fmod(static_cast<double>(i) * frequency / WAV_SAMPLE_RATE, 1.0);
            samples[i] = phase < 0.5 ? 0xC0 : 0x40;
        }
    }
    std::fseek(file_, 0, SEEK_END);
    std::fwrite(samples.data(), 1, samples.size(), file_);
    samples_ += static_cast<uint32_t>(samples.size());
    write_header();
}

}  // namespace vx
