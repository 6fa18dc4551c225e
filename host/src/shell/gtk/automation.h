#pragma once

// Automation for the end-to-end tests: with KELVORAN_AUTOMATION=1 in the environment, a WebDriver
// session may drive the windows that exist (its first browsing context is the first window);
// otherwise the web context refuses automation.

#include "lib/generated_context.h"
#include "shell/gtk/shell_core.h"

typedef struct _WebKitWebContext WebKitWebContext;

namespace kelvoran {

struct Automation {
    const AppContext* context = nullptr; // the name and version a session sees
    ShellCore* core = nullptr;
};

// Allows automation when the environment asks for it; answers whether it did. `automation`
// serves the sessions for as long as the web context lives.
bool allow_automation(WebKitWebContext* web_context, Automation& automation);

} // namespace kelvoran
