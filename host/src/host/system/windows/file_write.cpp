#include "host/system/file_write.h"

#include "host/system/windows/handle.h"

#include <algorithm>

namespace kelvoran::system {

std::error_code write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return last_error();

    const std::uint8_t* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // WriteFile takes at most a DWORD's worth at once.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file.get(), next, chunk, &written, nullptr))
            return last_error();
        next += written;
        left -= written;
    }
    if (!file.close())
        return last_error();
    return {};
}

std::error_code rename_over(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return last_error();
    return {};
}

// The temporary file may carry the read-only attribute copied from its target, and a read-only
// file cannot be deleted.
void remove_written_file(const std::filesystem::path& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        (void)::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    (void)::DeleteFileW(path.c_str());
}

} // namespace kelvoran::system
