#pragma once

// The launch feedback of a later launch. The desktop shows a launch as under way until it is
// completed, and its id carries the time of the user's action. While the launch is routed, the
// first window that is made or brought forward for it takes the id over: a new window completes
// it when it shows, a window brought forward presents itself with the launch's time, which lets
// the window manager's focus-stealing prevention through. A launch that shows no window has its
// id completed when its routing is over. Event-loop thread only.

#include "shell/gtk/shell_core.h"
#include "shell/later_launch.h"

#include <cstdint>

namespace kelvoran {

// The launch's id is there for the routing that follows.
void begin_launch_notice(ShellCore& core, const LaterLaunch& launch);
// Before `window` is shown for the first time; answers whether to present it once it is shown
// (on Wayland its focus request carries the launch's token).
bool launch_notice_to_new_window(ShellCore& core, GtkWindow* window);
// For `window`, shown and about to be brought forward: answers the time to present it with (the
// launch's when it has one, the server's otherwise).
std::uint32_t launch_notice_to_shown_window(ShellCore& core, GtkWindow* window);
// Completes the id when no window took it, and ends the launch's notice.
void end_launch_notice(ShellCore& core);

} // namespace kelvoran
