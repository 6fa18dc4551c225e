#pragma once

// The page interface that the shell installs into every page of the application origin, and the
// script by which the shell hands an event to it.

#include <expected>
#include <string>
#include <string_view>

namespace kelvoran {

// The script that defines `window.__KELVORAN__`; it runs before any of the page's own scripts.
std::string_view page_interface_script();

// A call into the page interface's internal dispatcher, or an error when `json_payload` is not JSON.
// The payload is written out again by the shell, so no text of it is ever run as script.
std::expected<std::string, std::string> event_dispatch_script(std::string_view event, std::string_view json_payload);

} // namespace kelvoran
