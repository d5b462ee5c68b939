// The stand-ins for the suite's other programs.
#pragma once

#include <string>

namespace vx {

// The one line a stand-in prints: the codes it received.
std::string standin_codes_line(const std::string& program);

// A stand-in that accepts the hand-off, prints its codes line and ends.
void run_standin_steps();

}  // namespace vx
