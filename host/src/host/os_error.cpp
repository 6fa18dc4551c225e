#include "host/file_rules.h"

#include "host/system/canonical.h"
#include "host/system/error_message.h"

#include <string>
#include <system_error>

namespace kelvoran {

std::string error_text(const std::error_code& error)
{
    // System codes get the system's own message (on Windows the one FormatMessage gives).
    std::string message = error.category() == std::system_category() ? system::error_message(error.value())
                                                                      : error.message();
    return message + " (os error " + std::to_string(error.value()) + ")";
}

std::expected<std::filesystem::path, std::string> canonicalize(const std::filesystem::path& path)
{
    // The system interfaces take NUL-terminated strings: a path with a NUL inside would be
    // resolved as its prefix, which is another file.
    if (path.native().find(std::filesystem::path::value_type{}) != std::filesystem::path::string_type::npos)
        return std::unexpected(std::string(kNulInPathText));
    auto canonical = system::canonical_path(path);
    if (!canonical)
        return std::unexpected(error_text(canonical.error()));
    return *canonical;
}

} // namespace kelvoran
