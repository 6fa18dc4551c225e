#pragma once

// The stored geometry of windows, keyed by window label, and its file. No GTK here.

#include <expected>
#include <filesystem>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace kelvoran {

struct WindowGeometry {
    int width = 0; // inner size, logical pixels
    int height = 0;
    int x = 0;     // frame position on the screen
    int y = 0;
    bool maximized = false;
    friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

using WindowStates = std::map<std::string, WindowGeometry, std::less<>>;

// A JSON object keyed by label: {"main": {"width":..,"height":..,"x":..,"y":..,"maximized":..}}.
// Text that is not such an object gives no states; an entry with a missing or ill-typed field, or a
// size that is not positive, is skipped on its own.
WindowStates parse_window_states(std::string_view text);
std::string serialize_window_states(const WindowStates& states);

// The largest window-state file that is read; a few hundred windows fit in it. A larger file is
// no file this program wrote, and counts as unreadable.
inline constexpr std::size_t kWindowStateFileSizeLimit = 1024 * 1024;

// A missing or unreadable file gives no states; so does anything but a regular file of at most
// kWindowStateFileSizeLimit bytes, which is never waited on or read to its end.
WindowStates load_window_states(const std::filesystem::path& file);
// Creates the folder when needed and replaces the file atomically (write_atomic).
std::expected<void, std::string> save_window_states(const std::filesystem::path& file, const WindowStates& states);

} // namespace kelvoran
