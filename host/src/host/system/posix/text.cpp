#include "host/system/text.h"

#include "host/utf8.h"

namespace kelvoran::system {

std::string to_utf8(NativeView text) { return utf8::make_valid(text); }

std::string to_utf8(const std::filesystem::path& path) { return utf8::make_valid(path.native()); }

std::optional<std::string> to_utf8_exact(NativeView text)
{
    if (!utf8::is_valid(text))
        return std::nullopt;
    return std::string(text);
}

// Linux paths are bytes: the text is the path, exactly as given.
std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(text); }

} // namespace kelvoran::system
