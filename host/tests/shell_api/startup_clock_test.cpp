#include "lib/run.h"

#include <gtest/gtest.h>

namespace kelvoran {
namespace {

TEST(StartupClock, MillisecondsSinceTheEpochDropTheFraction)
{
    using namespace std::chrono;
    struct Case {
        system_clock::time_point time;
        std::uint64_t expected;
    };
    const system_clock::time_point epoch{};
    const Case cases[] = {
        {epoch, 0},
        {epoch - milliseconds(1), 0},
        {epoch - hours(24 * 365), 0},
        {epoch + microseconds(999), 0},
        {epoch + microseconds(1999), 1},
        {epoch + seconds(1'700'000'000) + microseconds(123'456), 1'700'000'000'123},
    };
    for (const auto& c : cases)
        EXPECT_EQ(milliseconds_since_epoch(c.time), c.expected);
}

} // namespace
} // namespace kelvoran
