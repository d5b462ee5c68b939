// VX.DTA as the session program reads it after a run: the solution records
// of kinds 1 and 2 among the generator's records.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/solution_records.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vx::SolutionRecords records;
    std::string reason;
    if (!vx::read_solution_records(std::string_view(reinterpret_cast<const char*>(data), size), records, reason))
        vx::fuzz::require(!reason.empty(), "solution records refused without a reason");
    return 0;
}
