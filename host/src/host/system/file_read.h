#pragma once

// Opening a file by its path for reading without waiting on it, and reading from an opened file.

#include "host/system/folder_entry.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>

namespace kelvoran::system {

// Opens what `path` names (links followed) for reading. Never waits: a FIFO opens at once and
// shows as Other. A folder opens on Linux and shows as Directory; Windows refuses it.
std::expected<OpenedEntry, std::error_code> open_for_reading(const std::filesystem::path& path);

// Up to `count` bytes from the file's current position: how many arrived (0 at its end), or the
// system's error. A read interrupted by a signal is retried.
std::expected<std::size_t, std::error_code> read_some(const ReadHandle& file, std::uint8_t* into, std::size_t count);

// The system's error for a file larger than a reader takes.
std::error_code file_too_large();

} // namespace kelvoran::system
