#pragma once

// Files dropped on a window: the application gets their paths as a window event, in drop order,
// and the page never sees the files. A window whose settings refuse drops refuses them. Drags of
// anything but files go on to the page as before.

#include "shell/gtk/shell_core.h"

namespace kelvoran {

void attach_file_drops(ShellWindow& window);

} // namespace kelvoran
