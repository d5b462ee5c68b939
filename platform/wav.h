// A WAV file of square waves, 8000 samples a second, 8 bits, one channel
// (internal to the host layer).
//
// File layout (all numbers little-endian):
//   offset  size  content
//        0     4  "RIFF"
//        4     4  file length - 8
//        8     4  "WAVE"
//       12     4  "fmt "
//       16     4  16 (the length of the format block)
//       20     2  1 (PCM)
//       22     2  1 channel
//       24     4  8000 samples a second
//       28     4  8000 bytes a second
//       32     2  1 byte a sample
//       34     2  8 bits a sample
//       36     4  "data"
//       40     4  number of samples
//       44        the samples: 80h silence, 40h and C0h the two halves of a wave
// Both lengths are written again after every tone, so the file is a valid
// WAV at every moment. A write that fails (a full disk) closes the file and
// cuts it back to what its last header counts: ok() turns false and error()
// says why.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vx {

inline constexpr int WAV_SAMPLE_RATE = 8000;
inline constexpr int WAV_HEADER_BYTES = 44;
// The most samples a file can hold: its length - 8 must fit in 32 bits.
inline constexpr double WAV_MAX_SAMPLES = 4294967295.0 - 36;

class WavWriter {
public:
    // Opens `path`: a WAV of this form is continued, a missing or empty file
    // is started. Any other file is left alone and error() says why.
    explicit WavWriter(const std::string& path);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool ok() const { return file_ != nullptr; }
    const std::string& error() const { return error_; }
    // Appends `seconds` of a square wave (silence for 0 Hz, 32767 Hz or a
    // frequency beyond what the rate can carry). A tone that would take the
    // file past what a WAV can hold is not written: the file is closed.
    void add(double frequency, double seconds);
    uint32_t samples() const { return samples_; }

private:
    // False, with the file closed and error_ set, when a write failed.
    bool write_header();
    void write_failed();
    // Closes the file for good with `reason` as the error (see the class comment).
    void stop(const std::string& reason);
    std::string path_;
    std::FILE* file_ = nullptr;
    std::string error_;
    uint32_t samples_ = 0;
    uint32_t disk_samples_ = 0;   // the samples the header in the file counts
    bool header_on_disk_ = false; // a header has reached the file
    double written_seconds_ = 0;  // time covered so far, for exact rounding across tones
};

}  // namespace vx
