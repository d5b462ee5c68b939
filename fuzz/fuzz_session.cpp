// A session file (P0001.SSS): its one record read into the run record; a
// damaged file raises its run-time error and changes nothing of the record.
#include <cstdint>

#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vx::fuzz::put_file("VXDATA/P0001.SSS", data, size);
    vx::run = vx::RunState{};
    vx::run.plan_db_file = "before";
    if (vx::fuzz::reading([] { vx::open_session("C:\\VXDATA\\P0001.SSS"); }) != 0)
        vx::fuzz::require(vx::run.plan_db_file == "before", "a damaged session file changed the run record");
    return 0;
}
