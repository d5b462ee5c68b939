// Start of the services, the key table and the check point.
//
// Keys and the once-a-second timer are polled, never waited for: an action
// runs only when the program passes a check point, and there every pending
// action runs to its end before the program continues (an action may hand
// over and never come back). Keys that are not in the table of enabled keys
// go back to the keyboard for the program's own input, and they go back
// before every action, so that an action that never returns loses none.
#include <array>

#include "common/program.h"
#include "common/runstate.h"
#include "platform/interrupt.h"
#include "platform/keyboard.h"
#include "platform/timer.h"
#include "screen/screen.h"
#include "services/services.h"

namespace vx {

namespace {

using A = KeyAction;

// Trap, user key, shift state, scan code, action, argument.
const std::vector<KeyTrap> g_key_table = {
    {1, false, 0, SCAN_F1, A::select_screen, 1},
    {2, false, 0, SCAN_F2, A::select_screen, 2},
    {3, false, 0, SCAN_F3, A::select_screen, 3},
    {4, false, 0, SCAN_F4, A::select_screen, 4},
    {5, false, 0, SCAN_F5, A::select_screen, 5},
    {6, false, 0, SCAN_F6, A::select_screen, 6},
    {7, false, 0, SCAN_F7, A::select_screen, 7},
    {8, false, 0, SCAN_F8, A::select_screen, 8},
    {9, false, 0, SCAN_F9, A::toggle_screen1_page, 0},
    {10, false, 0, SCAN_F10, A::operator_abort, 0},
    {11, false, 0, SCAN_UP, A::scroll, -6},
    {12, false, 0, SCAN_LEFT, A::play_next_tune, 0},
    {14, false, 0, SCAN_DOWN, A::scroll, +6},
    {15, true, 0, SCAN_HOME, A::scroll, SCROLL_TOP},
    {16, true, SHIFT_CAPS_LOCK, SCAN_HOME, A::scroll, SCROLL_TOP},
    {17, true, 0, SCAN_PGDN, A::scroll, +22},
    {18, true, SHIFT_CAPS_LOCK, SCAN_PGDN, A::scroll, +22},
    {19, true, 0, SCAN_PGUP, A::scroll, -22},
    {20, true, SHIFT_CAPS_LOCK, SCAN_PGUP, A::scroll, -22},
};

std::vector<KeyTrap> g_enabled;
bool g_started = false;
bool g_timer_running = false;
double g_last_second = 0;

const KeyTrap& trap_entry(int16_t trap) {
    for (const KeyTrap& k : g_key_table) {
        if (k.trap == trap) return k;
    }
    return g_key_table.front();  // not reached: every trap enabled is in the table
}

// The enabled trap a key sets off, if any.
const KeyTrap* intercepted(const Key& key) {
    if (!key.extended()) return nullptr;
    const uint8_t shift = static_cast<uint8_t>(shift_state() & SHIFT_CAPS_LOCK);
    for (const KeyTrap& k : g_enabled) {
        if (k.scan != key.scan) continue;
        if (k.user_key && k.shift != shift) continue;
        return &k;
    }
    return nullptr;
}

void run_key_action(const KeyTrap& k) {
    switch (k.action) {
    case A::select_screen: select_screen(static_cast<int16_t>(k.argument)); break;
    case A::toggle_screen1_page: toggle_screen1_page(); break;
    case A::operator_abort: abort_run(OPERATOR_ABORT_MESSAGE);
    case A::scroll: scroll(k.argument); break;
    case A::play_next_tune: play_next_tune(); break;
    }
}

void service_error_trap(int number) { abort_run(runtime_error_message(number)); }

}  // namespace

const std::vector<KeyTrap>& key_table() { return g_key_table; }
const std::vector<KeyTrap>& enabled_key_traps() { return g_enabled; }
bool clock_running() { return g_timer_running; }

void start_services() {
    // 1. Bind the screen library; a program without its service ends at once.
    int16_t result = 0;
    service_bind(run.home_drive, result);
    if (result > 0) end_program(1);

    // 2. From here on every run-time error ends in the SYSTEM ERROR box;
    // an interrupt (Ctrl-C, SIGTERM) waits for the next check point.
    set_error_trap(service_error_trap);
    take_interrupts(true);

    // 3. The tune file of the previous program is closed.
    if (run.tune_state > 0) run.tune_state = 0;

    // 4. The once-a-second clock, running only when the session asked for it.
    g_timer_running = run.clock_enabled == 1;
    g_last_second = monotonic_seconds();

    // 5. The keys, enabled in this order.
    g_enabled.clear();
    const auto enable = [](int16_t trap) { g_enabled.push_back(trap_entry(trap)); };
    for (int16_t trap = 15; trap <= 20; ++trap) enable(trap);
    enable(9);
    enable(10);
    enable(11);
    if (run.tune_record == 1) enable(12);
    enable(14);
    for (int16_t trap = 1; trap <= 4; ++trap) enable(trap);
    if (run.screen_count >= 5) {
        enable(5);
        enable(6);
    }
    if (run.screen_count >= 7) {
        enable(7);
        enable(8);
    }
    keyboard_start();
    g_started = true;
}

void check_point() {
    if (!g_started) return;
    // Every waiting key is looked at; the ones the services do not take go
    // back, in their order, for the program's own input.
    Key key;
    std::vector<Key> kept;
    while (key_poll(key)) {
        if (key.end_of_input) break;
        if (const KeyTrap* k = intercepted(key)) {
            // The keys before it go back first: the action may never return
            // (the abort hands over). Polled again, they are kept again, in
            // their order, before the keys that came after them.
            keys_unread_first(kept);
            kept.clear();
            run_key_action(*k);
        } else {
            kept.push_back(key);
        }
    }
    keys_unread_first(kept);
    // An interrupt is the operator's abort, as F10 is.
    if (interrupt_pending() != 0) {
        clear_interrupt();
        abort_run(OPERATOR_ABORT_MESSAGE);
    }
    if (g_timer_running) {
        const double now = monotonic_seconds();
        if (now - g_last_second >= 1.0) {
            // Seconds missed between two check points make one tick, as the
            // once-a-second event does not queue up.
            g_last_second = now;
            clock_tick();
        }
    }
}

}  // namespace vx
