#include "host/system/folder.h"

#include "host/system/windows/exact_open.h"
#include "host/system/windows/handle.h"

#include <utility>

namespace kelvoran::system {

namespace {

// Without delete sharing: while the handle is open, nobody can rename or remove the folder, so
// its path keeps naming it.
Handle open_folder_handle(const std::filesystem::path& path, DWORD flags)
{
    return Handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
}

} // namespace

Folder::Folder(Native handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}

Folder::Folder(Folder&& other) noexcept
    : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)), path_(std::move(other.path_))
{
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        path_ = std::move(other.path_);
    }
    return *this;
}

Folder::~Folder() { close(); }

void Folder::close()
{
    if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr)
        ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

std::expected<Folder, std::error_code> open_folder(const std::filesystem::path& path)
{
    Handle folder = open_folder_handle(path.empty() ? std::filesystem::path(L".") : path, 0);
    // What the system answers for a file in a folder that is missing or is no folder.
    if (!folder.valid()) {
        const DWORD error = ::GetLastError();
        return std::unexpected(windows_error(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error));
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(folder.get(), &info))
        return std::unexpected(last_error());
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::unexpected(windows_error(ERROR_PATH_NOT_FOUND));
    auto named = final_path_of(folder.get());
    if (!named)
        return std::unexpected(named.error());
    return Folder(folder.release(), std::move(*named));
}

std::expected<Folder, ExactOpenError> open_canonical_folder(const std::filesystem::path& canonical)
{
    // The folder itself is not followed when it is a link; a link or junction further up is, but
    // then the folder's own name differs from the canonical path.
    Handle folder = open_folder_handle(canonical, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!folder.valid())
        return std::unexpected(ExactOpenError{false, last_error()});
    auto info = exactly_at(folder.get(), canonical);
    if (!info)
        return std::unexpected(info.error());
    if (!(info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::unexpected(ExactOpenError{false, windows_error(ERROR_DIRECTORY)});
    return Folder(folder.release(), canonical);
}

std::expected<FolderId, std::error_code> folder_id(const Folder& folder)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(folder.native(), &info))
        return std::unexpected(last_error());
    return FolderId{info.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::size_t longest_name(const Folder& folder)
{
    DWORD longest = 0;
    if (::GetVolumeInformationByHandleW(folder.native(), nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) &&
        longest > 0)
        return longest;
    return 255;
}

} // namespace kelvoran::system
