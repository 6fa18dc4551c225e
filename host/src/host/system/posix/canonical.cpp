/*
 * Resolves a path to its absolute canonical form, links followed, answering any failure as the
 * error instead of throwing.
 */
#include "host/system/canonical.h"

namespace kelvoran::system {

std::expected<std::filesystem::path, std::error_code> canonical_path(const std::filesystem::path& path)
{
    std::error_code error;
    // The error_code overload does not throw; a path that does not exist fails here.
    auto canonical = std::filesystem::canonical(path, error);
    if (error)
        return std::unexpected(error);
    return canonical;
}

} // namespace kelvoran::system
