#pragma once

// What a startup-notification id says about its launch. By convention the launcher ends the id
// with "_TIME" and the X server time of the user's action, which a window brought forward for the
// launch hands to the window manager, so that its focus-stealing prevention lets it through.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvoran {

// The time after the last "_TIME" of the id, when digits follow it and fit 32 bits.
std::optional<std::uint32_t> startup_id_time(std::string_view startup_id);

} // namespace kelvoran
