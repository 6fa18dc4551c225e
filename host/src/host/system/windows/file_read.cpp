/*
 * Opens a path for reading, links followed, and reads from it in chunks, reporting the kind and
 * size of what was opened.
 */
#include "host/system/file_read.h"

#include <algorithm>

namespace kelvoran::system {

std::expected<OpenedEntry, std::error_code> open_for_reading(const std::filesystem::path& path)
{
    // Sharing read, write and delete lets other programs keep writing, renaming or deleting the
    // file while it is read.
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return std::unexpected(last_error());
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(file.get(), &info))
        return std::unexpected(last_error());
    EntryKind kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Directory
        : ::GetFileType(file.get()) == FILE_TYPE_DISK                   ? EntryKind::Regular
                                                                        : EntryKind::Other;
    // The high and low halves make the 64-bit size: high 1 and low 0 give 4 GiB.
    const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return OpenedEntry{std::move(file), EntryInfo{kind, size}};
}

std::expected<std::size_t, std::error_code> read_some(const ReadHandle& file, std::uint8_t* into, std::size_t count)
{
    DWORD got = 0;
    // ReadFile takes at most a DWORD's worth at once.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (!::ReadFile(file.get(), into, chunk, &got, nullptr))
        return std::unexpected(last_error());
    // 0 bytes read means end of file.
    return got;
}

std::error_code file_too_large() { return windows_error(ERROR_FILE_TOO_LARGE); }

} // namespace kelvoran::system
