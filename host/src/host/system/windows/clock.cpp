/*
 * Reads the system time at full precision as a FILETIME and converts it to Unix milliseconds.
 */
#include "host/system/clock.h"

#include <windows.h>

namespace kelvoran::system {

std::uint64_t wall_clock_ms()
{
    FILETIME now {};
    ::GetSystemTimePreciseAsFileTime(&now);
    // The two 32-bit halves make the 64-bit tick count.
    return unix_ms_from_filetime((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

} // namespace kelvoran::system
