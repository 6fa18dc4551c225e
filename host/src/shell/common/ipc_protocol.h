#pragma once

// The GTK-free rules of the command channel and the application origin: which page counts as the
// application's, how a request names its command, and the shell's own error wording.

#include <optional>
#include <string>
#include <string_view>

namespace kelvoran {

inline constexpr std::string_view kAppScheme = "kelvoran";
inline constexpr std::string_view kAppHost = "localhost";
inline constexpr std::string_view kAppOrigin = "kelvoran://localhost";
inline constexpr std::string_view kIpcScheme = "ipc";

// "kelvoran://localhost/" followed by the page's key (no leading slash).
std::string application_page_uri(std::string_view page);

// Whether a URI lies on the application origin ("kelvoran://localhost/...").
bool is_application_uri(std::string_view uri);

// Whether a frame may navigate to `uri`: the application origin, about:srcdoc, and about:blank
// until the window's page has loaded (`page_loaded`). The page needs no blank documents of its
// own, and a top frame gone blank would lose the page; the web view's policy decision does not
// say which frame navigates, so the rule holds for every frame.
bool navigation_allowed(std::string_view uri, bool page_loaded);

// The calling page is the application's only when the request says it comes from the
// application origin and the web view really shows a page of that origin.
bool from_application_origin(std::optional<std::string_view> origin_header, std::string_view web_view_uri);

// The command name of an "ipc://localhost/<command>" request, from the URI's path: exactly one
// non-empty segment, percent-decoded. Nothing for any other path.
std::optional<std::string> command_from_path(std::string_view path);

// Whether a request's Content-Type announces raw bytes rather than JSON.
bool is_raw_body(std::optional<std::string_view> content_type);

// The shell's own error values.
std::string command_not_allowed_error(std::string_view command, std::string_view window_label);
std::string command_not_found_error(std::string_view command);
std::string command_not_answered_error(std::string_view command);
std::string bad_json_body_error(std::string_view command);
std::string bad_request_error();

} // namespace kelvoran
