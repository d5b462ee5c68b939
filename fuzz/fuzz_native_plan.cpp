// A plan database in the system's own terms (P0001.DBS): the plan read, its
// records' names checked, and a scenario file's data records read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "models/native_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    vx::NativePlan plan;
    if (vx::is_native_plan(text) && vx::read_native_plan(text, plan, error)) {
        if (vx::check_record_names(plan, plan.records, error)) {
            const std::string label = vx::plan_objective_label(plan);
            for (const vx::PlanRecord& r : plan.records) (void)vx::data_record_line(r, plan.objective, label);
        }
    }
    // The same bytes as a scenario file.
    std::vector<vx::PlanRecord> records;
    if (!vx::read_data_records(text, 1, records, error))
        vx::fuzz::require(!error.empty(), "records refused without a reason");
    return 0;
}
