#pragma once

// The check that an opened file or folder is exactly the one its path names.

#include "host/system/folder.h"
#include "host/system/windows/handle.h"

#include <expected>
#include <filesystem>

namespace kelvoran::system {

// The information of `handle`, opened without following a final reparse point, when it is no
// link itself and its final path is `expected` (so no link or junction on the way led
// elsewhere); otherwise displaced, or the system's error.
std::expected<BY_HANDLE_FILE_INFORMATION, ExactOpenError> exactly_at(HANDLE handle,
                                                                     const std::filesystem::path& expected);

} // namespace kelvoran::system
