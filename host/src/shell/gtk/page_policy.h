#pragma once

// What a window's page may do with its web view: it navigates only within the application origin
// (or to an about: document, and to about:blank only until its page has loaded), and it never
// opens windows of its own.

#include "shell/gtk/shell_core.h"

namespace kelvoran {

void attach_page_policy(ShellWindow& window);

} // namespace kelvoran
