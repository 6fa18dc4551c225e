/*
 * Opens a path for reading, links followed, and reads from it in pieces, every failure answered as
 * a system-category error code.
 */
#include "host/system/file_read.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvoran::system {

namespace {

std::error_code errno_code(int code) { return std::error_code(code, std::system_category()); }

} // namespace

std::expected<OpenedEntry, std::error_code> open_for_reading(const std::filesystem::path& path)
{
    // O_NONBLOCK keeps a FIFO from holding up the open until a writer appears; O_NOCTTY keeps a
    // terminal from becoming the controlling terminal.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid())
        return std::unexpected(errno_code(errno));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return std::unexpected(errno_code(errno));
    // The kind comes from fstat on the opened descriptor, so it describes what was actually
    // opened, not what the path names later.
    EntryKind kind = S_ISREG(info.st_mode) ? EntryKind::Regular : S_ISDIR(info.st_mode) ? EntryKind::Directory : EntryKind::Other;
    // A negative st_size is clamped to 0 before the unsigned conversion.
    return OpenedEntry{std::move(file), EntryInfo{kind, info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0}};
}

std::expected<std::size_t, std::error_code> read_some(const ReadHandle& file, std::uint8_t* into, std::size_t count)
{
    ssize_t got;
    // A read that a signal interrupts is retried; 0 bytes means end of file, and fewer than count
    // is a short read the caller sees as is.
    do
        got = ::read(file.get(), into, count);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return std::unexpected(errno_code(errno));
    return static_cast<std::size_t>(got);
}

std::error_code file_too_large() { return errno_code(EFBIG); }

} // namespace kelvoran::system
