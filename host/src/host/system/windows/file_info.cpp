#include "host/system/file_info.h"

#include "host/system/windows/handle.h"

namespace kelvoran::system {

namespace {

// What SetFileAttributesW accepts; the rest (folder, compression, links...) belongs to the file.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NORMAL |
    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM |
    FILE_ATTRIBUTE_TEMPORARY;

} // namespace

// Opening the file follows links, so a link reports what it leads to.
FileKind file_kind(const std::filesystem::path& path)
{
    Handle file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid())
        return FileKind::Missing;
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(file.get(), &info))
        return FileKind::Missing;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return FileKind::Directory;
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        return FileKind::Other;
    return FileKind::Regular;
}

bool copy_attributes(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const DWORD attributes = ::GetFileAttributesW(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    DWORD settable = attributes & kSettableAttributes;
    return ::SetFileAttributesW(to.c_str(), settable ? settable : FILE_ATTRIBUTE_NORMAL) != 0;
}

} // namespace kelvoran::system
