/*
 * Builds the one WebKit web context and user content manager that every window's web view shares,
 * and releases them. make_web_context marks the application scheme and the ipc scheme as secure
 * and CORS-enabled, and routes each scheme's requests to the AppOrigin or CommandChannel it was
 * given; their addresses are stored as callback data, so both must outlive the context. It points
 * WebKit at the web-extensions folder when one exists, and it adds the page interface script when
 * the AppContext asks for it. release_web_context drops both references and resets the struct, so
 * a second call does nothing.
 */
#include "shell/gtk/web_context.h"

#include "shell/common/ipc_protocol.h"
#include "shell/common/page_interface.h"

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace kelvoran {

namespace {

// The folder of web-process extensions beside the executable, if it is there.
std::optional<std::string> web_extensions_dir()
{
    // The executable is found through the /proc link; when that link cannot be read there is no
    // folder to look in.
    gchar* executable = g_file_read_link("/proc/self/exe", nullptr);
    if (!executable)
        return std::nullopt;
    gchar* folder = g_path_get_dirname(executable);
    gchar* candidate = g_build_filename(folder, "web-extensions", nullptr);
    std::optional<std::string> found;
    // Only a directory counts; a plain file of that name is ignored.
    if (g_file_test(candidate, G_FILE_TEST_IS_DIR))
        found = candidate;
    g_free(candidate);
    g_free(folder);
    g_free(executable);
    return found;
}

} // namespace

WebContext make_web_context(const AppContext& context, AppOrigin& origin, CommandChannel& channel)
{
    WebContext web;
    web.context = webkit_web_context_new();
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web.context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme.data());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme.data());
    webkit_security_manager_register_uri_scheme_as_secure(security, kIpcScheme.data());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kIpcScheme.data());
    // The destroy notify is null, so the context never frees the callback data: `origin` stays
    // owned by the caller.
    webkit_web_context_register_uri_scheme(
        web.context, kAppScheme.data(),
        [](WebKitURISchemeRequest* request, gpointer data) { serve_asset_request(*static_cast<AppOrigin*>(data), request); },
        &origin, nullptr);
    webkit_web_context_register_uri_scheme(
        web.context, kIpcScheme.data(),
        [](WebKitURISchemeRequest* request, gpointer data) {
            serve_command_request(*static_cast<CommandChannel*>(data), request);
        },
        &channel, nullptr);

    // The descriptor route for documents; without the folder pages use the ipc scheme alone.
    if (auto extensions = web_extensions_dir())
        webkit_web_context_set_web_extensions_directory(web.context, extensions->c_str());

    web.content_manager = webkit_user_content_manager_new();
    if (context.global_page_interface) {
        // The script is injected only into top-frame pages whose URI matches this
        // application-origin pattern.
        const gchar* allow[] = {"kelvoran://localhost/*", nullptr};
        std::string source(page_interface_script());
        WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        webkit_user_content_manager_add_script(web.content_manager, script);
        // The content manager keeps its own reference to the script, so this one is dropped.
        webkit_user_script_unref(script);
    }
    return web;
}

void release_web_context(WebContext& web)
{
    if (web.content_manager)
        g_object_unref(web.content_manager);
    if (web.context)
        g_object_unref(web.context);
    // Reset to null pointers, which makes a repeated release a no-op.
    web = WebContext{};
}

} // namespace kelvoran
