#pragma once

// Reading a small file of the program's own (a settings file), bounded and without waiting.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace kelvoran {

// The whole contents of the regular file at `path` (links followed) when it holds at most
// `limit` bytes, or the system's error. Never waits on what stands there and never reads without
// end: a FIFO, a device or a folder is refused unread, and so is a file that holds more than
// `limit` bytes, whatever size it claims.
std::expected<std::string, std::error_code> read_small_file(const std::filesystem::path& path, std::size_t limit);

} // namespace kelvoran
