#pragma once

// Percent-decoding of request paths and header values into bytes (no UTF-8 check here).

#include <optional>
#include <string>
#include <string_view>

namespace kelvoran {

// Strict: every "%" must be followed by two hexadecimal digits; "+" is an ordinary byte.
// Nothing when an escape is broken.
std::optional<std::string> percent_decode(std::string_view text);

// Lenient: a "%" that does not start a valid escape is kept as it is.
std::string percent_decode_keeping_invalid(std::string_view text);

} // namespace kelvoran
