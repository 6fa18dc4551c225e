#include "host/system/file_write.h"

#include "host/unique_fd.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvoran::system {

namespace {

std::error_code errno_code(int code) { return std::error_code(code, std::system_category()); }

// Whether the user may write the regular file `name`; the system's error when not. Root may write
// any file, so for root only a file that nobody may write counts as read-only: the user marked it so.
std::error_code may_write(int folder, const std::string& name, const struct stat& info)
{
    if (::geteuid() == 0)
        return (info.st_mode & 0222) == 0 ? errno_code(EACCES) : std::error_code();
    if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return errno_code(errno);
    return {};
}

// A new file at `name`, created exclusively: whatever stood there is removed first, without
// following it, so the bytes can only go into a file this call made. A few rounds, in case
// something is put back in between.
std::expected<UniqueFd, std::error_code> create_fresh(int folder, const std::string& name, mode_t mode)
{
    constexpr int kRounds = 4;
    int code = EEXIST;
    for (int round = 0; round < kRounds; ++round) {
        if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT)
            return std::unexpected(errno_code(errno)); // a folder stands there, or no permission
        UniqueFd file(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                               mode));
        if (file.valid())
            return file;
        code = errno;
        if (code != EEXIST)
            break;
    }
    return std::unexpected(errno_code(code));
}

std::error_code write_all(int fd, std::span<const std::uint8_t> bytes)
{
    const std::uint8_t* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno_code(errno);
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return {};
}

} // namespace

std::optional<WriteFailure> replace_in_folder(const Folder& folder, NativeView name, NativeView temporary,
                                              std::span<const std::uint8_t> bytes)
{
    return replace_in_folder_filled(folder, name, temporary, [bytes](int file) { return write_all(file, bytes); });
}

std::optional<WriteFailure> replace_in_folder_filled(const Folder& folder, NativeView name, NativeView temporary,
                                                     const FileFiller& fill)
{
    const int dir = folder.native();
    const std::string target(name);
    const std::string fresh(temporary);

    struct stat replaced {};
    const bool replacing = ::fstatat(dir, target.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(replaced.st_mode);
    if (replacing) {
        if (auto refused = may_write(dir, target, replaced))
            return WriteFailure{WriteStage::Write, refused};
    }

    // Private until it replaces the target and takes its permissions. A new document gets the
    // default permissions (the umask applies), which hide nothing the finished file would not.
    auto created = create_fresh(dir, fresh, replacing ? 0600 : 0666);
    if (!created)
        return WriteFailure{WriteStage::Write, created.error()};
    UniqueFd file = std::move(*created);
    auto fail = [&](WriteStage stage, std::error_code error) {
        file.reset();
        (void)::unlinkat(dir, fresh.c_str(), 0);
        return WriteFailure{stage, error};
    };

    if (auto error = fill(file.get()))
        return fail(WriteStage::Write, error);
    if (replacing) {
        // Best effort, owner first: a change of owner may clear the set-user-ID bits again.
        if (::fchown(file.get(), replaced.st_uid, replaced.st_gid) != 0) {
        }
        if (::fchmod(file.get(), replaced.st_mode & 07777) != 0) {
        }
    }
    // Some file systems report a failed write only at close. The descriptor is gone after any
    // close on Linux, so a failed close is not retried; the bytes may be lost, so it is a failure.
    if (::close(file.release()) != 0)
        return fail(WriteStage::Write, errno_code(errno));
    if (::renameat(dir, fresh.c_str(), dir, target.c_str()) != 0)
        return fail(WriteStage::Replace, errno_code(errno));
    return std::nullopt;
}

} // namespace kelvoran::system
