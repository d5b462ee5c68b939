// VX-ENV.CON read by the dispatcher's start-up into the run record, with the
// screen service bound as at start-up.
#include <cstdint>

#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool bound = (vx::fuzz::bind_drive_c(), true);
    (void)bound;
    // VX-ENV.CON lives in the current directory, the installation folder.
    vx::fuzz::put_file("../VX-ENV.CON", data, size);
    vx::fuzz::restore_bound_run();
    vx::fuzz::reading([] { vx::read_environment(); });
    return 0;
}
