/*
 * Classifies a path as missing, regular, folder or other through stat, which follows links.
 */
#include "host/system/file_info.h"

#include <sys/stat.h>

namespace kelvoran::system {

FileKind file_kind(const std::filesystem::path& path)
{
    struct stat info {};
    // Any stat failure, not only a path that does not exist, counts as Missing.
    if (::stat(path.c_str(), &info) != 0)
        return FileKind::Missing;
    if (S_ISREG(info.st_mode))
        return FileKind::Regular;
    if (S_ISDIR(info.st_mode))
        return FileKind::Directory;
    return FileKind::Other;
}

} // namespace kelvoran::system
