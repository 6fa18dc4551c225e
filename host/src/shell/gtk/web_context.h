#pragma once

// The web context that every window's web view shares: the application's scheme and the command
// channel's, both secure and CORS-enabled, answered by the parts given; the web-process
// extensions beside the executable (the descriptor route), when they are there; and the page
// interface script, put into the top frame of every page of the application origin before any of
// its own scripts run.

#include "lib/generated_context.h"
#include "shell/gtk/app_origin.h"
#include "shell/gtk/command_channel.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace kelvoran {

// Both referenced until release_web_context.
struct WebContext {
    WebKitWebContext* context = nullptr;
    WebKitUserContentManager* content_manager = nullptr; // holds the page interface script
};

// `origin` and `channel` answer the schemes for as long as the context lives.
WebContext make_web_context(const AppContext& context, AppOrigin& origin, CommandChannel& channel);
void release_web_context(WebContext& web);

} // namespace kelvoran
