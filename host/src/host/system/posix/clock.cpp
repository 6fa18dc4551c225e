/*
 * Reads the real-time clock and converts its seconds and nanoseconds to Unix milliseconds.
 */
#include "host/system/clock.h"

#include <time.h>

namespace kelvoran::system {

std::uint64_t wall_clock_ms()
{
    timespec now {};
    // A clock that cannot be read answers 0.
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return 0;
    return unix_ms_from_timespec(now.tv_sec, now.tv_nsec);
}

} // namespace kelvoran::system
