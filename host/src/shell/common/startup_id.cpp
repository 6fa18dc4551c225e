/*
 * Reads the launch time from the digits after the last "_TIME" of a startup-notification id.
 */
#include "shell/common/startup_id.h"

#include <charconv>

namespace kelvoran {

std::optional<std::uint32_t> startup_id_time(std::string_view startup_id)
{
    constexpr std::string_view kMarker = "_TIME";
    auto at = startup_id.rfind(kMarker);
    if (at == std::string_view::npos)
        return std::nullopt;
    auto digits = startup_id.substr(at + kMarker.size());
    std::uint32_t time = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
    // Only leading digits count, so "x_TIME42y" gives 42; no digits, a sign, or a value above
    // 4294967295 gives nothing.
    if (error != std::errc{} || end == digits.data())
        return std::nullopt;
    return time;
}

} // namespace kelvoran
