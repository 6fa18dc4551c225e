#pragma once

// What a window's page may do with its web view: its top frame navigates only within the
// application origin (or to an about: document), it never opens windows of its own, and a new
// document starts without the old one's event subscriptions.

#include "shell/gtk/shell_core.h"

namespace kelvoran {

void attach_page_policy(ShellWindow& window);

} // namespace kelvoran
