#pragma once

// The wall clock in milliseconds since 1970-01-01T00:00:00 UTC.

#include <cstdint>

namespace kelvoran::system {

// The system's most precise wall-clock reading; 0 when it lies before 1970.
std::uint64_t wall_clock_ms();

// Milliseconds since 1970 of a POSIX time value (seconds may be negative before 1970, with the
// nanoseconds counting forwards), the fraction dropped; 0 before 1970.
constexpr std::uint64_t unix_ms_from_timespec(std::int64_t seconds, std::int64_t nanoseconds)
{
    if (seconds < 0)
        return 0;
    return static_cast<std::uint64_t>(seconds) * 1000 + static_cast<std::uint64_t>(nanoseconds) / 1'000'000;
}

// Windows counts 100-nanosecond units since 1601-01-01; 1970 begins this many units later.
inline constexpr std::uint64_t kFiletimeUnixEpoch = 116'444'736'000'000'000ULL;

// Milliseconds since 1970 of a Windows time value, the fraction dropped; 0 before 1970.
constexpr std::uint64_t unix_ms_from_filetime(std::uint64_t ticks_since_1601)
{
    if (ticks_since_1601 < kFiletimeUnixEpoch)
        return 0;
    const std::uint64_t since_epoch = ticks_since_1601 - kFiletimeUnixEpoch;
    const std::uint64_t seconds = since_epoch / 10'000'000;
    const std::uint64_t nanoseconds = (since_epoch % 10'000'000) * 100;
    return seconds * 1000 + nanoseconds / 1'000'000;
}

} // namespace kelvoran::system
