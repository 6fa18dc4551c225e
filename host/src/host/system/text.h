#pragma once

// Conversions between the system's own strings (paths, arguments) and UTF-8. On Windows these are
// UTF-16, on Linux bytes; std::filesystem::path's own narrow conversions are not used, because on
// Windows they follow the locale and throw on what they cannot convert.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvoran::system {

using NativeString = std::filesystem::path::string_type;
using NativeView = std::basic_string_view<std::filesystem::path::value_type>;

// UTF-8; every unit that is not valid (an unpaired surrogate, a stray byte) becomes U+FFFD.
std::string to_utf8(NativeView text);
std::string to_utf8(const std::filesystem::path& path);
inline std::string to_utf8(const NativeString& text) { return to_utf8(NativeView(text)); }
// UTF-8, or nothing when some unit is not valid.
std::optional<std::string> to_utf8_exact(NativeView text);

// The path that UTF-8 text names (page strings, JSON, file names the page suggests). Invalid
// UTF-8 is repaired first, so this never throws.
std::filesystem::path path_from_utf8(std::string_view text);

} // namespace kelvoran::system
