/*
 * Implements the string rules of the command channel: building and recognising application-origin
 * URIs, deciding which navigations and callers belong to the application, taking a command name
 * out of an ipc request path, and wording the shell's errors. Each function works only on the
 * strings it is handed, so callers supply the web view's current URI and the request's headers.
 */
#include "shell/common/ipc_protocol.h"

#include "host/ascii.h"
#include "host/percent_encoding.h"


namespace kelvoran {

std::string application_page_uri(std::string_view page)
{
    while (!page.empty() && page.front() == '/')
        page.remove_prefix(1);
    return std::string(kAppOrigin) + "/" + std::string(page);
}

bool is_application_uri(std::string_view uri)
{
    // The origin must end right after the host: "kelvoran://localhost.other/" is another origin.
    if (!uri.starts_with(kAppOrigin))
        return false;
    auto rest = uri.substr(kAppOrigin.size());
    return rest.empty() || rest.front() == '/';
}

bool navigation_allowed(std::string_view uri, bool page_loaded)
{
    return is_application_uri(uri) || uri == "about:srcdoc" || (uri == "about:blank" && !page_loaded);
}

bool from_application_origin(std::optional<std::string_view> origin_header, std::string_view web_view_uri)
{
    // An absent header fails, and the header must equal the bare origin exactly, with nothing
    // after it.
    return origin_header && *origin_header == kAppOrigin && is_application_uri(web_view_uri);
}

std::optional<std::string> command_from_path(std::string_view path)
{
    if (!path.starts_with('/'))
        return std::nullopt;
    path.remove_prefix(1);
    // The path is split before it is decoded, so "/a/b" and "/" give nothing, while "/a%2Fb" stays
    // one segment and becomes the name "a/b".
    if (path.empty() || path.find('/') != std::string_view::npos)
        return std::nullopt;
    auto decoded = percent_decode(path);
    if (!decoded)
        return std::nullopt;
    std::string name = std::move(*decoded);
    // A name holding a decoded "%00" is refused.
    if (name.empty() || name.find('\0') != std::string::npos)
        return std::nullopt;
    return name;
}

bool is_raw_body(std::optional<std::string_view> content_type)
{
    // The type is matched as a case-insensitive prefix, so parameters after it still count; a
    // missing header means a JSON body.
    return content_type && ascii::starts_with_ignoring_case(*content_type, "application/octet-stream");
}

std::string command_not_allowed_error(std::string_view command, std::string_view window_label)
{
    return "command " + std::string(command) + " not allowed on window \"" + std::string(window_label) +
           "\" for this page";
}

std::string command_not_found_error(std::string_view command)
{
    return "command " + std::string(command) + " not found";
}

std::string command_not_answered_error(std::string_view command)
{
    return "command " + std::string(command) + " ended without a reply";
}

std::string bad_json_body_error(std::string_view command)
{
    return "command " + std::string(command) + " received a body that is not valid JSON";
}

std::string bad_request_error()
{
    return "the request names no command";
}

} // namespace kelvoran
