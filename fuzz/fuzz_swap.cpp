// VX.SWP, the swap file of a return trip, restored into the run record in
// both start modes.
#include <cstdint>

#include "common/runstate.h"
#include "common/swap.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vx::fuzz::put_file("VX.SWP", data, size);
    for (const bool utility : {false, true}) {
        vx::run = vx::RunState{};
        vx::run.home_path = "C:\\";
        vx::fuzz::reading([&] { vx::restore_swap(utility); });
    }
    return 0;
}
