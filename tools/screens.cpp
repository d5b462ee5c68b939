// Placeholder until vx screens lands.
#include <iostream>
#include "tools/commands.h"
namespace vx {
int vx_screens(const Args&) {
    std::cerr << "vx screens: not built yet\n";
    return 1;
}
}  // namespace vx
