// The key sequences of the running terminal, from its terminfo entry. Kept
// apart because the terminfo header defines names by the hundred.
#include <unistd.h>

#include <cstdlib>

#include <term.h>

#include "platform/keyboard_decode.h"

namespace vx {

std::vector<KeySequence> terminfo_key_sequences() {
    std::vector<KeySequence> table;
    const char* term = std::getenv("TERM");
    if (!term || !*term) return table;
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != 0) return table;  // 0 = OK
    struct Capability {
        const char* name;
        uint8_t scan;
    };
    static const Capability capabilities[] = {
        {"kf1", SCAN_F1}, {"kf2", SCAN_F2}, {"kf3", SCAN_F3}, {"kf4", SCAN_F4}, {"kf5", SCAN_F5},
        {"kf6", SCAN_F6}, {"kf7", SCAN_F7}, {"kf8", SCAN_F8}, {"kf9", SCAN_F9}, {"kf10", SCAN_F10},
        {"khome", SCAN_HOME}, {"kend", SCAN_END}, {"kpp", SCAN_PGUP}, {"knp", SCAN_PGDN},
        {"kcuu1", SCAN_UP}, {"kcud1", SCAN_DOWN}, {"kcub1", SCAN_LEFT}, {"kcuf1", SCAN_RIGHT},
    };
    for (const Capability& c : capabilities) {
        const char* s = tigetstr(const_cast<char*>(c.name));
        if (s == nullptr || s == reinterpret_cast<char*>(-1) || s[0] != '\x1b' || s[1] == '\0') continue;
        table.push_back({s, c.scan});
    }
    del_curterm(cur_term);
    return table;
}

}  // namespace vx
