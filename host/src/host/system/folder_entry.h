#pragma once

// One entry of an opened folder, looked at and opened without following it when it is a link.

#include "host/system/folder.h"
#include "host/system/text.h"

#ifdef _WIN32
#include "host/system/windows/handle.h"
#else
#include "host/unique_fd.h"
#endif

#include <cstdint>
#include <expected>
#include <system_error>

namespace kelvoran::system {

enum class EntryKind {
    Regular,
    Directory,
    Link, // a symbolic link or another reparse point, itself
    Other, // a FIFO, a device, a socket
};

struct EntryInfo {
    EntryKind kind = EntryKind::Other;
    std::uint64_t size = 0;
};

// What the entry `name` of `folder` is, the entry itself when it is a link.
std::expected<EntryInfo, std::error_code> entry_info(const Folder& folder, NativeView name);

// The system's error for reading an entry of `kind` that is no regular file.
std::error_code not_a_regular_file(EntryKind kind);

#ifdef _WIN32
using ReadHandle = Handle;
#else
using ReadHandle = UniqueFd;
#endif

struct OpenedEntry {
    ReadHandle handle;
    EntryInfo info; // of the opened file itself
};

// Opens the entry `name` of `folder` for reading, never through a link and never waiting (a FIFO
// opens at once and shows as Other). A link at the name is answered as displaced.
std::expected<OpenedEntry, ExactOpenError> open_entry_for_reading(const Folder& folder, NativeView name);

} // namespace kelvoran::system
