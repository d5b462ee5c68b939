// The hand-off file: a damaged image is refused and leaves the record as it
// was; a record that decodes encodes, and its image decodes to a record that
// encodes to the same image again (a real has more than one image of the
// same value, so the first image may differ).
#include <cstdint>
#include <string>
#include <vector>

#include "common/handoff.h"
#include "common/runstate.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    static vx::RunState state;
    state = vx::RunState{};
    state.plan_db_file = "untouched";
    std::string reason;
    if (!vx::decode_run_state(bytes, state, reason)) {
        vx::fuzz::require(state.plan_db_file == "untouched", "a refused hand-off changed the record");
        vx::fuzz::require(!reason.empty(), "a refused hand-off without a reason");
        return 0;
    }
    std::vector<uint8_t> image;
    vx::fuzz::require(vx::fuzz::reading([&] { image = vx::encode_run_state(state); }) == 0,
                      "a decoded record does not encode");
    static vx::RunState again;
    again = vx::RunState{};
    vx::fuzz::require(vx::decode_run_state(image, again, reason), "an encoded record does not decode");
    vx::fuzz::require(vx::encode_run_state(again) == image, "a record changes from one hand-off to the next");
    return 0;
}
