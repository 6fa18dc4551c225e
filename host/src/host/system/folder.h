#pragma once

// A folder held open, so that the files in it are looked up, created, replaced and removed by
// name inside that very folder: a folder that is renamed or swapped for a link meanwhile cannot
// send them anywhere else.

#include "host/system/text.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>

namespace kelvoran::system {

class Folder {
public:
#ifdef _WIN32
    using Native = void*; // a HANDLE, held without delete sharing, so the folder cannot move
#else
    using Native = int; // a descriptor
#endif
    // Takes over `handle`. `path` names the folder: on Windows its final path, by which the
    // files in it are reached; on Linux only the path it was opened by.
    Folder(Native handle, std::filesystem::path path);
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    Native native() const { return handle_; }
    const std::filesystem::path& path() const { return path_; }

private:
    void close();
    Native handle_;
    std::filesystem::path path_;
};

// The folder as named, links followed: a folder the user picked, or the program's own.
// An empty path is the current folder.
std::expected<Folder, std::error_code> open_folder(const std::filesystem::path& path);

// Why the folder (or file) at a canonical path could not be opened as exactly that.
struct ExactOpenError {
    bool displaced = false; // a link stands on the way, or what opened is not at that path
    std::error_code error;  // otherwise the system's error
};

// The folder at exactly `canonical` (absolute, no link in it): a link found anywhere on the way
// is not followed but answered as displaced.
std::expected<Folder, ExactOpenError> open_canonical_folder(const std::filesystem::path& canonical);

// Which folder this is on its volume, for telling two spellings of one folder apart.
struct FolderId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    friend auto operator<=>(const FolderId&, const FolderId&) = default;
};
std::expected<FolderId, std::error_code> folder_id(const Folder& folder);

// The longest file name the folder's file system takes, in the system's units (bytes on Linux,
// UTF-16 units on Windows).
std::size_t longest_name(const Folder& folder);

} // namespace kelvoran::system
