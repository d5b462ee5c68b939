// The MPS reader (fixed and free form, gzip): any bytes read as a model; a
// model it takes is written in free form and read back to the same shape
// (when no name holds a blank: free form writes such a name changed, a blank
// as '_' and perhaps a '~' and a number after it), and goes through the import into
// the system's terms.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/runstate.h"
#include "fuzz/support/fuzz_support.h"
#include "models/mps_reader.h"
#include "models/plan_import.h"

namespace {

bool has_blank(const std::string& name) { return name.find_first_of(" \t") != std::string::npos; }

bool has_blank_in_a_name(const vx::MpsModel& model) {
    if (has_blank(model.name)) return true;
    for (const vx::MpsRow& r : model.rows)
        if (has_blank(r.name)) return true;
    for (const vx::MpsColumn& c : model.columns)
        if (has_blank(c.name)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    vx::MpsModel model;
    vx::MpsError error;
    if (!vx::mps_read_bytes(bytes, "FUZZ.MPS", model, error)) {
        vx::fuzz::require(!error.reason.empty(), "a model refused without a reason");
        return 0;
    }
    if (!has_blank_in_a_name(model)) {
        vx::MpsModel again;
        vx::fuzz::require(vx::mps_read_bytes(vx::mps_write_free(model), "AGAIN.MPS", again, error),
                          "a model written in free form does not read back");
        vx::fuzz::require(again.rows.size() == model.rows.size() && again.columns.size() == model.columns.size(),
                          "a model read back has another shape");
    }
    vx::PlanImport plan;
    std::string reason;
    if (vx::plan_import_translate(model, vx::ImportSettings{}, plan, reason)) {
        static vx::RunState state;
        state = vx::RunState{};
        vx::fuzz::reading([&] {
            vx::plan_import_to_run(plan, state);
            (void)vx::plan_import_data_text(plan);
        });
    }
    return 0;
}
