#include "host/system/canonical.h"

#include "host/system/windows/exact_open.h"
#include "host/system/windows/handle.h"

#include <string>

namespace kelvoran::system {

std::expected<std::filesystem::path, std::error_code> final_path_of(HANDLE handle)
{
    constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = ::GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), kFlags);
        if (length == 0)
            return std::unexpected(last_error());
        if (length < name.size()) { // the length without the NUL: it fitted
            name.resize(length);
            return std::filesystem::path(std::move(name));
        }
        name.resize(length); // the size it needs, NUL included
    }
}

std::expected<BY_HANDLE_FILE_INFORMATION, ExactOpenError> exactly_at(HANDLE handle,
                                                                     const std::filesystem::path& expected)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(handle, &info))
        return std::unexpected(ExactOpenError{false, last_error()});
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return std::unexpected(ExactOpenError{true, windows_error(ERROR_CANT_ACCESS_FILE)});
    auto named = final_path_of(handle);
    if (!named)
        return std::unexpected(ExactOpenError{false, named.error()});
    if (*named != expected)
        return std::unexpected(ExactOpenError{true, windows_error(ERROR_CANT_ACCESS_FILE)});
    return info;
}

// The opened file names itself: every link and junction on the way is resolved, and the answer
// has the "\\?\" form. Folders open only with backup semantics.
std::expected<std::filesystem::path, std::error_code> canonical_path(const std::filesystem::path& path)
{
    Handle file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid())
        return std::unexpected(last_error());
    return final_path_of(file.get());
}

} // namespace kelvoran::system
