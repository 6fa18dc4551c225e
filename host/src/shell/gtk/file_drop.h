#pragma once

// Files dropped on a window: the application gets their paths as a window event, in drop order,
// and the page never sees the files. A window whose settings refuse drops refuses them. Only a
// drag from another program whose URIs name local files is the host's; every other drag is the
// page's: one from the page itself (a link, an image, text), whatever it carries, and one of
// web addresses or text from elsewhere.

#include "shell/gtk/shell_core.h"

namespace kelvoran {

void attach_file_drops(ShellWindow& window);

} // namespace kelvoran
