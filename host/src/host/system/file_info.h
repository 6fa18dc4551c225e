#pragma once

// What kind of file a path names, and the copying of a file's permissions (on Windows its whole
// attribute set) onto another.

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

// Gives `to` the permissions (on Windows the attributes, read-only among them) of `from`.
// Best effort: false when either cannot be read or set.
bool copy_attributes(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace kelvoran::system
