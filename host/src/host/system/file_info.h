#pragma once

// What kind of file a path names.

#include <filesystem>

namespace kelvoran::system {

enum class FileKind {
    Missing, // nothing there, or its information cannot be read
    Regular,
    Directory,
    Other,
};

// The kind of what the path names, following links.
FileKind file_kind(const std::filesystem::path& path);

} // namespace kelvoran::system
