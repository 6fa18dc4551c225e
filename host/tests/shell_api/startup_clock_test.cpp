/*
 * Checks that unix_ms_from_timespec turns seconds and nanoseconds into whole milliseconds since
 * 1970, dropping the fraction and giving zero for any time before the epoch.
 */
#include "host/system/clock.h"

#include <gtest/gtest.h>

namespace kelvoran {
namespace {

TEST(StartupClock, MillisecondsSinceTheEpochDropTheFractionAndAreZeroBeforeIt)
{
    struct Case {
        std::int64_t seconds;
        std::int64_t nanoseconds;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {0, 0, 0},
        {-1, 999'000'000, 0}, // one millisecond before 1970
        {-31'536'000, 0, 0},
        {0, 999'000, 0},
        {0, 1'999'000, 1},
        {1'700'000'000, 123'456'000, 1'700'000'000'123},
    };
    // For example, 0 s and 1'999'000 ns is 1.999 ms, which gives 1.
    for (const auto& c : cases)
        EXPECT_EQ(system::unix_ms_from_timespec(c.seconds, c.nanoseconds), c.expected) << c.seconds << "s " << c.nanoseconds << "ns";
}

} // namespace
} // namespace kelvoran
