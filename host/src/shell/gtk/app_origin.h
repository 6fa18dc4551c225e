#pragma once

// The application origin, "kelvoran://localhost/": the pages and their assets, served from the
// embedded asset table with the content security policy on every page. Decompressing an entry
// (the engine module takes a while) happens on a worker, never on the event-loop thread.

#include "lib/generated_context.h"
#include "shell/common/task_runtime.h"
#include "shell/glib/main_queue.h"

#include <memory>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace kelvoran {

struct AppOrigin {
    const AppContext* context = nullptr; // the assets and the policy
    std::shared_ptr<MainQueue> queue;
    TaskRuntime* tasks = nullptr;
};

// Answers one request of the application's scheme. Event-loop thread.
void serve_asset_request(AppOrigin& origin, WebKitURISchemeRequest* request);

} // namespace kelvoran
