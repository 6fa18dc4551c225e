#include "host/system/folder_entry.h"

#include "host/system/windows/exact_open.h"

namespace kelvoran::system {

namespace {

std::uint64_t size_of(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

EntryKind kind_of(DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return EntryKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EntryKind::Directory;
    return EntryKind::Regular;
}

} // namespace

// The attributes of a link are its own: the system does not follow it here.
std::expected<EntryInfo, std::error_code> entry_info(const Folder& folder, NativeView name)
{
    const std::filesystem::path path = folder.path() / NativeString(name);
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return std::unexpected(last_error());
    return EntryInfo{kind_of(data.dwFileAttributes), size_of(data.nFileSizeHigh, data.nFileSizeLow)};
}

// Opening a folder as a file is what the system refuses with this error.
std::error_code not_a_regular_file(EntryKind) { return windows_error(ERROR_ACCESS_DENIED); }

std::expected<OpenedEntry, ExactOpenError> open_entry_for_reading(const Folder& folder, NativeView name)
{
    const std::filesystem::path path = folder.path() / NativeString(name);
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid())
        return std::unexpected(ExactOpenError{false, last_error()});
    // The folder cannot move while it is held, so the file it holds under the name has that path.
    auto exact = exactly_at(file.get(), path);
    if (!exact)
        return std::unexpected(exact.error());
    const BY_HANDLE_FILE_INFORMATION& info = *exact;
    EntryKind kind = kind_of(info.dwFileAttributes);
    if (kind == EntryKind::Regular && ::GetFileType(file.get()) != FILE_TYPE_DISK)
        kind = EntryKind::Other;
    return OpenedEntry{std::move(file), EntryInfo{kind, size_of(info.nFileSizeHigh, info.nFileSizeLow)}};
}

} // namespace kelvoran::system
