/*
 * Reads the system's steady clock and its local wall clock, keeping no state between calls.
 */
#include "platform/timer.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace vx {

double monotonic_seconds() {
    using namespace std::chrono;
    // The clock's epoch is unspecified, so only differences between two results mean anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string time_of_day() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

}  // namespace vx
