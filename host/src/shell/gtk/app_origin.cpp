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
    g_object_ref(request);
    auto queue = origin.queue;
    const AppContext* context = origin.context;
    origin.tasks->spawn([context, request, path, queue] {
        auto served = std::make_shared<std::expected<ServedAsset, std::string>>(
            serve_asset(context->assets, path, context->content_security_policy,
                        [](std::string_view line) { g_debug("%.*s", static_cast<int>(line.size()), line.data()); }));
        queue->post([request, served] {
            finish_asset(request, *served);
            g_object_unref(request);
        });
    });
}

} // namespace kelvoran
