// The timer: the time of day as the clock shows it, and a clock that never
// goes back.
#include <gtest/gtest.h>

#include <regex>

#include "platform/timer.h"

namespace vx {
namespace {

TEST(Timer, TimeOfDayIsHoursMinutesSeconds) {
    const std::string t = time_of_day();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(t, m, std::regex("([0-9]{2}):([0-9]{2}):([0-9]{2})"))) << t;
    EXPECT_LT(std::stoi(m[1]), 24);
    EXPECT_LT(std::stoi(m[2]), 60);
    EXPECT_LT(std::stoi(m[3]), 61);  // a leap second
}

TEST(Timer, MonotonicSecondsNeverGoBack) {
    double last = monotonic_seconds();
    for (int i = 0; i < 1000; ++i) {
        const double now = monotonic_seconds();
        ASSERT_GE(now, last);
        last = now;
    }
}

}  // namespace
}  // namespace vx
