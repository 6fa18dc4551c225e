#pragma once

// JSON text as the page and the program's own files carry it. No GTK here.

#include <nlohmann/json.hpp>

#include <string_view>

namespace kelvoran {

// The value of one JSON text (RFC 8259), or a discarded value when the text is no such text,
// which includes a text followed by a NUL and anything else: the library would stop at the NUL.
nlohmann::json parse_json_text(std::string_view text);

} // namespace kelvoran
