#pragma once

// The user's folders: where settings roam with the user, and the documents folder. Nothing when
// the system cannot name them.

#include <filesystem>
#include <optional>

namespace kelvoran::system {

std::optional<std::filesystem::path> roaming_app_data_dir();
std::optional<std::filesystem::path> documents_dir();

} // namespace kelvoran::system
