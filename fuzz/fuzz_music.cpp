// The music macro language: any text turned into tones; every tone has a
// duration of zero or more and a frequency that is a number.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "fuzz/support/fuzz_support.h"
#include "platform/speaker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vx::MusicState state;
    vx::fuzz::reading([&] {
        const auto tones = vx::music_tones(std::string_view(reinterpret_cast<const char*>(data), size), state);
        for (const vx::Tone& t : tones)
            vx::fuzz::require(std::isfinite(t.frequency) && std::isfinite(t.seconds) && t.seconds >= 0,
                              "a tone without a finite frequency and duration");
    });
    return 0;
}
