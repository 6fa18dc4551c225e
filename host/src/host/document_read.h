#pragma once

// Reading a whole document into one buffer, with the size limit checked before anything is read.

#include "host/byte_buffer.h"
#include "host/system/folder.h"
#include "host/system/text.h"
#ifndef _WIN32
#include "host/unique_fd.h"
#endif

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kelvoran {

#ifndef _WIN32
// Reads everything `fd` still has, starting with a buffer of `size_hint` bytes. The buffer is
// handed on as it is when the hint was right; a file that grew meanwhile is read whole all the
// same, and one that shrank comes back shorter. On failure: the error text.
std::expected<ByteBuffer, std::string> read_to_end(int fd, std::size_t size_hint);

// A document opened for reading: the read-only descriptor and the size it had when checked.
struct OpenedDocument {
    UniqueFd fd;
    std::uint64_t size = 0;
};

// Opens the regular file `name` of `folder` for reading, or the page's message: its information
// is read first, then the file is opened without following a link and without waiting, and a
// file larger than `limit` bytes is refused before any byte is read. A link at the name answers
// `refusal`: it is not the file the folder held under that name. Whoever reads the file (the
// host, or the web process it is handed to) reads it whole.
std::expected<OpenedDocument, std::string> open_document(const system::Folder& folder, system::NativeView name,
                                                         std::uint64_t limit, std::string_view refusal);
#endif

// The bytes of the regular file `name` of `folder`, checked and opened as `open_document` does.
std::expected<ByteBuffer, std::string> read_document(const system::Folder& folder, system::NativeView name,
                                                     std::uint64_t limit, std::string_view refusal);

} // namespace kelvoran
