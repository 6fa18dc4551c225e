/*
 * Classifies a path by opening it and reading its attributes and file type; a failed open or query
 * counts as Missing.
 */
#include "host/system/file_info.h"

#include "host/system/windows/handle.h"

namespace kelvoran::system {

// Opening the file follows links, so a link reports what it leads to.
FileKind file_kind(const std::filesystem::path& path)
{
    // Access 0 asks for no reading or writing, only the metadata; full sharing keeps other handles
    // from blocking the open, and backup semantics let a folder open at all.
    Handle file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid())
        return FileKind::Missing;
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(file.get(), &info))
        return FileKind::Missing;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return FileKind::Directory;
    // A pipe, console or other device counts as Other; anything on disk that is no folder is
    // Regular.
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        return FileKind::Other;
    return FileKind::Regular;
}

} // namespace kelvoran::system
