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
// WAV at every moment.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vx {

inline constexpr int WAV_SAMPLE_RATE = 8000;
inline constexpr int WAV_HEADER_BYTES = 44;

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
    // frequency beyond what the rate can carry).
    void add(double frequency, double seconds);
    uint32_t samples() const { return samples_; }

private:
    void write_header();
    std::FILE* file_ = nullptr;
    std::string error_;
    uint32_t samples_ = 0;
    double written_seconds_ = 0;  // time covered so far, for exact rounding across tones
};

}  // namespace vx
