/*
 * Holds a folder as a descriptor and opens folders either by their path with links followed or one
 * component at a time without following any link; identity and the name limit are read from the
 * open descriptor. A move leaves the source at -1, which close skips, so each descriptor is closed
 * exactly once.
 */
#include "host/system/folder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kelvoran::system {

namespace {

// A descriptor that only names the folder: it needs no read permission on it, and every *at()
// call takes it.
#ifdef O_PATH
constexpr int kFolderOnly = O_PATH;
#else
// Without O_PATH the folder needs read permission to be opened.
constexpr int kFolderOnly = O_RDONLY;
#endif

std::error_code errno_code(int code) { return std::error_code(code, std::system_category()); }

} // namespace

Folder::Folder(Native handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}

// The source keeps -1, so its destructor closes nothing.
Folder::Folder(Folder&& other) noexcept : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

Folder& Folder::operator=(Folder&& other) noexcept
{
    // Without this check a self-move would close the descriptor it then keeps.
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

Folder::~Folder() { close(); }

void Folder::close()
{
    // A negative handle is one moved away; nothing to close.
    if (handle_ >= 0)
        ::close(handle_);
    handle_ = -1;
}

std::expected<Folder, std::error_code> open_folder(const std::filesystem::path& path)
{
    // An empty path becomes ".", both for the open and as the path the Folder records.
    const std::filesystem::path named = path.empty() ? std::filesystem::path(".") : path;
    int fd = ::open(named.c_str(), kFolderOnly | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(errno_code(errno));
    return Folder(fd, named);
}

std::expected<Folder, ExactOpenError> open_canonical_folder(const std::filesystem::path& canonical)
{
    // A relative path is refused with EINVAL, not as displaced.
    if (!canonical.is_absolute())
        return std::unexpected(ExactOpenError{false, errno_code(EINVAL)});
    int root = ::open("/", kFolderOnly | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return std::unexpected(ExactOpenError{false, errno_code(errno)});
    // The root descriptor is owned at once, so every early return below closes it; each step's
    // Folder replaces the previous one, closing the parent.
    Folder folder(root, "/");
    // One component at a time, each opened without following it: a link anywhere shows itself.
    for (const auto& component : canonical.relative_path()) {
        if (component.empty())
            continue; // a trailing separator
        // O_NOFOLLOW makes a link fail with ELOOP, answered as displaced; with O_PATH a final link
        // may instead open as itself, which the S_ISLNK check below catches.
        int next = ::openat(folder.native(), component.c_str(), kFolderOnly | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            int code = errno;
            return std::unexpected(ExactOpenError{code == ELOOP, errno_code(code)});
        }
        // The path grows one component per round: "/home/user" becomes "/", then "/home", then
        // "/home/user".
        Folder opened(next, folder.path() / component);
        struct stat info {};
        if (::fstat(opened.native(), &info) != 0)
            return std::unexpected(ExactOpenError{false, errno_code(errno)});
        if (S_ISLNK(info.st_mode))
            return std::unexpected(ExactOpenError{true, errno_code(ELOOP)});
        // A regular file anywhere on the way, the last component included, is answered as ENOTDIR.
        if (!S_ISDIR(info.st_mode))
            return std::unexpected(ExactOpenError{false, errno_code(ENOTDIR)});
        folder = std::move(opened);
    }
    return folder;
}

std::expected<FolderId, std::error_code> folder_id(const Folder& folder)
{
    struct stat info {};
    if (::fstat(folder.native(), &info) != 0)
        return std::unexpected(errno_code(errno));
    // The device and inode numbers together identify the folder.
    return FolderId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::size_t longest_name(const Folder& folder)
{
    long longest = ::fpathconf(folder.native(), _PC_NAME_MAX);
    // fpathconf answers -1 when there is no limit or on error; 255 is used then.
    return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

} // namespace kelvoran::system
