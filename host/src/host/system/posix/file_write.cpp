#include "host/system/file_write.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace kelvoran::system {

namespace {

std::error_code last_error(int code) { return std::error_code(code, std::system_category()); }

} // namespace

std::error_code write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return last_error(errno);

    const std::uint8_t* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            int error = errno;
            ::close(fd);
            return last_error(error);
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    // Some file systems report a failed write only at close. The descriptor is gone after any
    // close on Linux, so a failed close is not retried; the bytes may be lost, so it is a failure.
    if (::close(fd) != 0)
        return last_error(errno);
    return {};
}

std::error_code rename_over(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return last_error(errno);
    return {};
}

void remove_written_file(const std::filesystem::path& path) { (void)::unlink(path.c_str()); }

} // namespace kelvoran::system
