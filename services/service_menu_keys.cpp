// The operator services' keys in a program that reads the keyboard itself:
// the plan menu, the session and the utility program take them at once.
#include "common/runstate.h"
#include "platform/keyboard.h"
#include "services/services.h"

namespace vx {

bool menu_key_action(const Key& key) {
    const int c = key.scan;
    if (c >= SCAN_F1 && c <= SCAN_F4) {
        select_screen(static_cast<int16_t>(c - SCAN_F1 + 1));
    } else if (c == SCAN_F5 || c == SCAN_F6) {
        if (run.screen_count >= 5) select_screen(static_cast<int16_t>(c - SCAN_F1 + 1));
    } else if (c == SCAN_F7 || c == SCAN_F8) {
        if (run.screen_count >= 7) select_screen(static_cast<int16_t>(c - SCAN_F1 + 1));
    } else if (c == SCAN_F9) {
        toggle_screen1_page();
    } else if (c == SCAN_HOME) {
        scroll(SCROLL_TOP);
    } else if (c == SCAN_UP) {
        scroll(-6);
    } else if (c == SCAN_DOWN) {
        scroll(+6);
    } else if (c == SCAN_PGUP) {
        scroll(-22);
    } else if (c == SCAN_PGDN || c == SCAN_END) {
        scroll(+22);
    } else if (c == SCAN_LEFT) {
        play_next_tune();
    } else {
        return false;
    }
    return true;
}

}  // namespace vx
