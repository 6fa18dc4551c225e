#include "shell/gtk/app_origin.h"

#include "lib/serve_asset.h"
#include "shell/common/ipc_protocol.h"
#include "shell/gtk/milestones.h"
#include "shell/gtk/scheme_response.h"

#include <webkit2/webkit2.h>

#include <expected>
#include <string>

namespace kelvoran {

namespace {

// Entries up to this size are decompressed on the event loop itself, in microseconds: the page,
// its scripts and its style sheet then need no thread hand-off and back before WebKit has them.
// Larger ones (fonts, the engine module) are decompressed on a worker.
constexpr std::size_t kServedOnLoopBytes = 64 * 1024;

void finish_asset(WebKitURISchemeRequest* request, std::expected<ServedAsset, std::string>& served)
{
    if (!served) {
        g_debug("%s", served.error().c_str());
        respond(request, 404, "text/plain", bytes_of_text(served.error()), {});
        return;
    }
    HeaderList headers;
    if (served->content_security_policy)
        headers.emplace_back("Content-Security-Policy", *served->content_security_policy);
    respond(request, 200, served->mime_type.c_str(), bytes_of_buffer(std::move(served->bytes)), headers);
}

} // namespace

void serve_asset_request(AppOrigin& origin, WebKitURISchemeRequest* request)
{
    std::string host;
    if (GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr)) {
        if (const char* name = g_uri_get_host(uri))
            host = name;
        g_uri_unref(uri);
    }
    if (host != kAppHost) {
        respond(request, 404, "text/plain", bytes_of_text("not found"), {});
        return;
    }
    const char* path_text = webkit_uri_scheme_request_get_path(request);
    std::string path = path_text ? path_text : "";
    mark_first(FirstMilestone::AssetRequest);
    const AppContext* context = origin.context;
    auto serve = [context, path] {
        return serve_asset(context->assets, path, context->content_security_policy,
                           [](std::string_view line) { g_debug("%.*s", static_cast<int>(line.size()), line.data()); });
    };
    if (served_size(context->assets, path).value_or(0) <= kServedOnLoopBytes) {
        auto served = serve();
        finish_asset(request, served);
        return;
    }
    g_object_ref(request);
    auto queue = origin.queue;
    origin.tasks->spawn([request, serve, queue] {
        auto served = std::make_shared<std::expected<ServedAsset, std::string>>(serve());
        queue->post([request, served] {
            finish_asset(request, *served);
            g_object_unref(request);
        });
    });
}

} // namespace kelvoran
