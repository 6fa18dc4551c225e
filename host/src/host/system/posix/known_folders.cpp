#include "host/system/known_folders.h"

#include <cstdlib>

namespace kelvoran::system {

namespace {

// An absolute folder from the environment, or nothing.
std::optional<std::filesystem::path> absolute_from_env(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    std::filesystem::path folder(value);
    if (!folder.is_absolute())
        return std::nullopt;
    return folder;
}

} // namespace

// The XDG base directory rules: $XDG_CONFIG_HOME, else ~/.config.
std::optional<std::filesystem::path> roaming_app_data_dir()
{
    if (auto config = absolute_from_env("XDG_CONFIG_HOME"))
        return config;
    if (auto home = absolute_from_env("HOME"))
        return *home / ".config";
    return std::nullopt;
}

std::optional<std::filesystem::path> documents_dir()
{
    if (auto documents = absolute_from_env("XDG_DOCUMENTS_DIR"))
        return documents;
    if (auto home = absolute_from_env("HOME"))
        return *home / "Documents";
    return std::nullopt;
}

} // namespace kelvoran::system
