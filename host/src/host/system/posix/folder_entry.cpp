/*
 * Looks at and opens one entry of an opened folder by name, never following the entry when it is a
 * link, and maps each stat mode onto an EntryKind with its size.
 */
#include "host/system/folder_entry.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace kelvoran::system {

namespace {

std::error_code errno_code(int code) { return std::error_code(code, std::system_category()); }

EntryInfo info_of(const struct stat& info)
{
    EntryKind kind = EntryKind::Other;
    if (S_ISREG(info.st_mode))
        kind = EntryKind::Regular;
    else if (S_ISDIR(info.st_mode))
        kind = EntryKind::Directory;
    else if (S_ISLNK(info.st_mode))
        kind = EntryKind::Link;
    // A negative st_size is clamped to 0 before the unsigned conversion.
    return EntryInfo{kind, info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0};
}

} // namespace

std::expected<EntryInfo, std::error_code> entry_info(const Folder& folder, NativeView name)
{
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW makes a link report itself as Link, its size being the length of the
    // path it holds.
    if (::fstatat(folder.native(), std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::unexpected(errno_code(errno));
    return info_of(info);
}

std::error_code not_a_regular_file(EntryKind kind)
{
    // A folder answers EISDIR; every other kind answers EINVAL.
    return errno_code(kind == EntryKind::Directory ? EISDIR : EINVAL);
}

std::expected<OpenedEntry, ExactOpenError> open_entry_for_reading(const Folder& folder, NativeView name)
{
    // O_NOFOLLOW fails on a link at the name with ELOOP, answered as displaced; O_NONBLOCK lets a
    // FIFO open at once without a writer.
    UniqueFd file(::openat(folder.native(), std::string(name).c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid()) {
        int code = errno;
        return std::unexpected(ExactOpenError{code == ELOOP, errno_code(code)});
    }
    struct stat info {};
    // The info comes from the open descriptor, so it describes the file actually opened even if
    // the name was replaced meanwhile.
    if (::fstat(file.get(), &info) != 0)
        return std::unexpected(ExactOpenError{false, errno_code(errno)});
    return OpenedEntry{std::move(file), info_of(info)};
}

} // namespace kelvoran::system
