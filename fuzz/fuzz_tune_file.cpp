// #TUNE, the tune file: every record played in turn through the music macro
// player, as the Left key plays them.
#include <cstdint>
#include <string_view>

#include "common/runstate.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/speaker.h"
#include "services/services.h"

namespace {

// The player's parser without a speaker: the tones a tune makes.
void parse_tune(std::string_view tune) {
    static vx::MusicState state;
    vx::fuzz::reading([&] { (void)vx::music_tones(tune, state); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vx::fuzz::put_file("#TUNE", data, size);
    vx::set_tune_player(parse_tune);
    vx::run = vx::RunState{};
    vx::run.home_path = "C:\\";
    vx::run.tune_record = 1;
    vx::fuzz::reading([] {
        for (int n = 0; n <= vx::TUNE_LAST_RECORD; ++n) vx::play_next_tune();
    });
    return 0;
}
