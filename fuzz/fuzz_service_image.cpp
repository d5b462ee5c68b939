// VXSVC.IMG, the service drive's image: probe and bind as the start-up does,
// then the screens it offers used.
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "screen/screen.h"
#include "screen/service.h"

// Puts the input where the service image lies, then lets the probe's results choose the drive to
// bind and the number of screens to use. A run-time error ends the sequence early, but the service
// stop still follows it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vx::fuzz::drive_c();
    vx::fuzz::put_file("VXSVC.IMG", data, size);
    int16_t display_kind = 0, drive = 0, screens = 0, capacity = 0, fast = 0, v5 = 0, v6 = 0, mode = 0;
    vx::fuzz::reading([&] {
        vx::service_probe(display_kind, drive, screens, capacity, fast, v5, v6, mode);
        if (mode == 0) return;
        int16_t result = 0;
        vx::service_bind(drive, result);
        if (result != 0) return;
        // The probe supplies the screen count, so the loop is also bounded by 8: a count of 20
        // gives screens 1 to 8, a count of 0 none.
        for (int16_t w = 1; w <= screens && w <= 8; ++w) {
            int16_t ignored = 0;
            std::string work(30, ' ');
            vx::screen_define(w, display_kind, 0x1F, 0x07, 0x0F, 0x07, work, ignored);
            vx::screen_write(w, 2, 1, 0x07, "text");
            vx::screen_show(w);
        }
    });
    vx::service_stop(false);
    return 0;
}
