// The timer: a monotonic clock for the once-a-second event, and the time of day.
#pragma once

#include <string>

namespace vx {

double monotonic_seconds();
// The time of day as hh:mm:ss.
std::string time_of_day();

}  // namespace vx
