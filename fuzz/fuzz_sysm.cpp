// #SYSM, the tutorial table: selection, screen and file name per line; every
// entry it fills must be a name the tutorial pages may show or refuse.
#include <cstdint>

#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vx::fuzz::put_file("#SYSM", data, size);
    vx::run = vx::RunState{};
    vx::run.home_path = "C:\\";
    vx::create_tutorial_table();
    vx::fuzz::reading([] { vx::fill_tutorial_table(); });
    for (int k = 0; k < vx::TUTORIAL_ENTRIES; ++k) (void)vx::tutorial_name_is_inside(vx::tutorial_entry(k));
    return 0;
}
