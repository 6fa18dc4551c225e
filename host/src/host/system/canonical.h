#pragma once

// The system's canonical form of an existing path: absolute, every link resolved; on Windows the
// extended-length form ("\\?\C:\..." or "\\?\UNC\server\share\...").

#include <expected>
#include <filesystem>
#include <system_error>

namespace kelvoran::system {

std::expected<std::filesystem::path, std::error_code> canonical_path(const std::filesystem::path& path);

} // namespace kelvoran::system
