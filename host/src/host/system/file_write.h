#pragma once

// Writing a whole file in one piece, and replacing one file by another.

#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace kelvoran::system {

// Creates or truncates `path`, writes every byte and closes it; the system's error on failure.
std::error_code write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Renames `from` to `to`, replacing `to` when it exists, in one step.
std::error_code rename_over(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file this process wrote, even when it was given the read-only attribute.
void remove_written_file(const std::filesystem::path& path);

} // namespace kelvoran::system
