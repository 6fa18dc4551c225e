#pragma once

// The windows' own icon, from the PNG image that the build embeds. An image that cannot be loaded
// costs only that icon: a warning goes to the log, and windows show the system's icon instead.

#include <span>

typedef struct _GdkPixbuf GdkPixbuf;

namespace kelvoran {

// The icon, or none: when `png` is empty (no icon was configured, silently) or cannot be loaded
// (with a warning in the log, GLib's domain "kelvoran").
GdkPixbuf* load_window_icon(std::span<const unsigned char> png);

} // namespace kelvoran
