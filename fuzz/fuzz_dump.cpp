// `vx dump`: every binary file of the system shown as text, whatever its
// bytes: the hand-off file, VX.SWP, VXSVC.IMG, VX.MAT in both encodings,
// VX-ENV.CON, #TUNE, a plan matrix file (.MT) and VX.MTC. The input's first
// byte chooses the format, the rest is the file.
#include <cstdint>
#include <sstream>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "tools/dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    std::ostringstream out;
    vx::fuzz::reading([&] {
        switch (data[0] % 9) {
        case 0: vx::dump_handoff_file(bytes, out); break;
        case 1: vx::dump_swap_file(bytes, out); break;
        case 2: vx::dump_service_image(bytes, out); break;
        case 3: vx::dump_matrix_file(bytes, {"--ieee"}, out); break;
        case 4: vx::dump_matrix_file(bytes, {"--program"}, out); break;
        case 5: vx::dump_environment_file(bytes, out); break;
        case 6: vx::dump_tune_file(bytes, out); break;
        case 7: vx::dump_plan_matrix_file(bytes, false, out); break;
        case 8: vx::dump_plan_matrix_file(bytes, true, out); break;
        }
    });
    return 0;
}
