#include "host/file_rules.h"

#include <string>
#include <system_error>

namespace kelvoran {

std::string error_text(const std::error_code& error)
{
    return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

std::expected<std::filesystem::path, std::string> canonicalize(const std::filesystem::path& path)
{
    // The system interfaces take NUL-terminated strings: a path with a NUL inside would be
    // resolved as its prefix, which is another file.
    if (path.native().find('\0') != std::string::npos)
        return std::unexpected(std::string(kNulInPathText));
    std::error_code error;
    auto canonical = std::filesystem::canonical(path, error);
    if (error)
        return std::unexpected(error_text(error));
    return canonical;
}

} // namespace kelvoran
