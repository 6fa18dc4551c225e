#pragma once

// Reading a whole document into one buffer, with the size limit checked before anything is read.

#include "host/byte_buffer.h"
#ifndef _WIN32
#include "host/unique_fd.h"
#endif

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace kelvoran {

// Reads everything `fd` still has, starting with a buffer of `size_hint` bytes. The buffer is
// handed on as it is when the hint was right; a file that grew meanwhile is read whole all the
// same, and one that shrank comes back shorter. On failure: the error text.
#ifndef _WIN32
std::expected<ByteBuffer, std::string> read_to_end(int fd, std::size_t size_hint);

// A document opened for reading: the read-only descriptor and the size it had when checked.
struct OpenedDocument {
    UniqueFd fd;
    std::uint64_t size = 0;
};

// Opens the regular file at `canonical` for reading, or the page's message: the file information
// comes from the opened file, and a file larger than `limit` bytes is refused before any byte is
// read. Whoever reads it (the host, or the web process it is handed to) reads it whole.
std::expected<OpenedDocument, std::string> open_document(const std::filesystem::path& canonical, std::uint64_t limit);
#endif

// The bytes of the file at `canonical`, or the page's message: the file information comes from the
// opened file, and a file larger than `limit` bytes is refused before any byte is read.
std::expected<ByteBuffer, std::string> read_document(const std::filesystem::path& canonical, std::uint64_t limit);

} // namespace kelvoran
