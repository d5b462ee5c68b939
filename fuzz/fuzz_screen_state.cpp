// VXSCREEN.DAT, the screen service's state: decoded alone (a state that
// decodes is saved as a file that gives that state again; the bytes after a
// name's zero byte, say, are not kept), and taken by the service at bind.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "screen/screen.h"
#include "screen/service.h"
#include "screen/service_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vx::fuzz::drive_c();
    static vx::ServiceState state;
    state = vx::fresh_service_state();
    if (vx::decode_service_state(std::span<const uint8_t>(data, size), state)) {
        const std::vector<uint8_t> saved = vx::encode_service_state(state);
        static vx::ServiceState again;
        vx::fuzz::require(vx::decode_service_state(saved, again), "a saved screen state does not decode");
        vx::fuzz::require(vx::encode_service_state(again) == saved, "a screen state changes from one save to the next");
        for (int page = 1; page <= vx::PAGE_COUNT; ++page)
            for (int row = 0; row < 25; ++row) (void)vx::page_row_text(state.pages[static_cast<size_t>(page)], row);
    }
    vx::fuzz::put_file("VXSCREEN.DAT", data, size);
    vx::fuzz::reading([] {
        int16_t result = 0;
        vx::service_bind(2, result);
        if (result != 0) return;
        for (int16_t w = 1; w <= 8; ++w) vx::screen_show(w);
        vx::screen_second_page();
        vx::screen_write_displayed(24, 1, 0x07, "row 24");
    });
    vx::service_stop(false);
    return 0;
}
