#pragma once

// A window's page going and coming back. Its page goes when its web process ends (killed,
// crashed, out of memory) or when its top frame takes another document (a reload, or anything
// that is not the application's page); the application hears of it as a window event, since the
// page's unsaved changes and readiness went with it, and the window loads the application's page
// again so that it stays usable. A new document starts without the old one's event subscriptions.
// Event-loop thread only.

#include "shell/gtk/shell_core.h"

namespace kelvoran {

void attach_page_life(ShellWindow& window);

} // namespace kelvoran
