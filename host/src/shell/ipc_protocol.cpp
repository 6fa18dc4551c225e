/*
 * String helpers for the page-to-shell protocol, with no GTK involved. They build application page
 * URIs and decide whether a URI belongs to the application origin or may be navigated to. They
 * also extract a command name from a request path, recognise raw bodies, and produce the error
 * texts sent back to pages.
 */
#include "shell/ipc_protocol.h"

#include <algorithm>
#include <cctype>

namespace kelvoran {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    // The size check comes first, so std::equal never reads past the end of `text`.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // Cast to unsigned char, since std::tolower on a negative char value is undefined.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string application_page_uri(std::string_view page)
{
    // Leading slashes are dropped, so "/index.html" and "index.html" both give the origin followed
    // by a single slash.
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

bool navigation_allowed(std::string_view uri)
{
    return is_application_uri(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

bool from_application_origin(std::optional<std::string_view> origin_header, std::string_view web_view_uri)
{
    return origin_header && *origin_header == kAppOrigin && is_application_uri(web_view_uri);
}

std::optional<std::string> command_from_path(std::string_view path)
{
    if (!path.starts_with('/'))
        return std::nullopt;
    path.remove_prefix(1);
    // Exactly one non-empty segment is accepted: "/open" gives "open", while "/" and "/a/b" give
    // nothing.
    if (path.empty() || path.find('/') != std::string_view::npos)
        return std::nullopt;
    std::string name;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            name += path[i];
            continue;
        }
        // A '%' needs two hex digits after it; "%4" at the end or "%zz" rejects the whole path.
        int high = i + 1 < path.size() ? hex_value(path[i + 1]) : -1;
        int low = i + 2 < path.size() ? hex_value(path[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        name += static_cast<char>(high * 16 + low);
        // Skips the two digits just decoded, e.g. "/a%2Fb" yields "a/b", because the slash check
        // ran on the still-encoded text.
        i += 2;
    }
    // A decoded NUL, or an empty result, is refused, so the name stays whole wherever it is used
    // as a C string.
    if (name.empty() || name.find('\0') != std::string::npos)
        return std::nullopt;
    return name;
}

bool is_raw_body(std::optional<std::string_view> content_type)
{
    return content_type && starts_with_ignoring_case(*content_type, "application/octet-stream");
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
