// VX-TBL, the plan table: the slots of its first line and the menu text
// written to VX.ATB.
#include <cstdint>

#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vx::fuzz::put_file("VXDATA/VX-TBL", data, size);
    vx::run = vx::RunState{};
    vx::run.home_path = "C:\\";
    vx::run.data_path = "C:\\VXDATA\\";
    vx::fuzz::reading([] {
        const int taken = vx::read_plan_table();
        vx::fuzz::require(taken >= 0, "a negative count of plan slots");
    });
    return 0;
}
