#include "host/document_read.h"

#include "host/file_rules.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kelvoran {
namespace {

std::string errno_text(int code)
{
    return error_text(std::error_code(code, std::system_category()));
}

// Closes the descriptor on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : fd_(fd)
    {
    }
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// One read that retries when a signal interrupts it; -1 with errno set on failure.
ssize_t read_some(int fd, std::uint8_t* into, std::size_t count)
{
    ssize_t got;
    do
        got = ::read(fd, into, count);
    while (got < 0 && errno == EINTR);
    return got;
}

} // namespace

std::expected<ByteBuffer, std::string> read_to_end(int fd, std::size_t size_hint)
{
    ByteBuffer buffer = ByteBuffer::uninitialized(size_hint);
    std::size_t filled = 0;
    for (;;) {
        if (filled < buffer.size()) {
            ssize_t got = read_some(fd, buffer.data() + filled, buffer.size() - filled);
            if (got < 0)
                return std::unexpected(errno_text(errno));
            if (got == 0)
                break;
            filled += static_cast<std::size_t>(got);
            continue;
        }
        // The buffer is full: look for more through a small probe, so the common case (the size
        // was right) ends without allocating or copying anything.
        std::array<std::uint8_t, 64 * 1024> probe;
        ssize_t got = read_some(fd, probe.data(), probe.size());
        if (got < 0)
            return std::unexpected(errno_text(errno));
        if (got == 0)
            break;
        // The file grew after its size was taken: move to a larger buffer and keep reading.
        std::size_t extra = static_cast<std::size_t>(got);
        ByteBuffer larger = ByteBuffer::uninitialized(std::max(buffer.size() * 2, filled + extra + probe.size()));
        if (filled > 0)
            std::memcpy(larger.data(), buffer.data(), filled);
        std::memcpy(larger.data() + filled, probe.data(), extra);
        filled += extra;
        buffer = std::move(larger);
    }
    buffer.truncate(filled);
    return buffer;
}

std::expected<ByteBuffer, std::string> read_document(const std::filesystem::path& canonical, std::uint64_t limit)
{
    // Non-blocking, so a special file put in the document's place cannot hang the worker in open().
    FileDescriptor file(::open(canonical.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0)
        return std::unexpected("파일 정보를 읽지 못했어요: " + errno_text(errno));

    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return std::unexpected("파일 정보를 읽지 못했어요: " + errno_text(errno));

    // A folder or special file reports no meaningful size; its read below fails or ends at once.
    std::uint64_t size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    if (size > limit)
        return std::unexpected("파일이 너무 커요(" + std::to_string(size) + "바이트).");

    auto bytes = read_to_end(file.get(), static_cast<std::size_t>(size));
    if (!bytes)
        return std::unexpected("파일을 읽지 못했어요: " + bytes.error());
    return bytes;
}

} // namespace kelvoran
