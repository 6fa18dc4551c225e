#pragma once

// Replacing one file of an opened folder by a new one, written in full beside it first.

#include "host/system/folder.h"
#include "host/system/text.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <system_error>

namespace kelvoran::system {

enum class WriteStage {
    Write,   // the new file could not be made or written, or the target may not be written
    Replace, // the new file could not be renamed over the target
};

struct WriteFailure {
    WriteStage stage;
    std::error_code error;
};

// Replaces the entry `name` of `folder` by a file holding `bytes`:
// - a regular file at `name` that the user may not write is refused before anything is written;
// - whatever stands at `temporary` (a leftover, or a link, hard link or FIFO someone put there)
//   is removed without following it, and a new private file is created there exclusively;
// - the bytes go into that file only; it gets the replaced file's permissions (on Windows its
//   attributes) and owner, and is then renamed over `name`, replacing that entry itself;
// - on any failure the new file is removed again, and `name` is left as it was.
std::optional<WriteFailure> replace_in_folder(const Folder& folder, NativeView name, NativeView temporary,
                                              std::span<const std::uint8_t> bytes);

#ifndef _WIN32
// Fills the new file, given open for writing and empty, with the document: for bytes that
// another process writes into the file itself. Answers the system's error when it could not;
// whatever the file then holds is thrown away with it.
using FileFiller = std::function<std::error_code(int file)>;

// The same replacement, the new file filled by `fill` instead of written from memory.
std::optional<WriteFailure> replace_in_folder_filled(const Folder& folder, NativeView name, NativeView temporary,
                                                     const FileFiller& fill);
#endif

} // namespace kelvoran::system
