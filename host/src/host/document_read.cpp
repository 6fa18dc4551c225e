#include "host/document_read.h"

#include "host/file_rules.h"
#include "host/system/memory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <system_error>

#ifdef _WIN32
#include "host/system/windows/handle.h"
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvoran {
namespace {

constexpr std::size_t kBackedAhead = 16 * 1024 * 1024;

// Reads up to `count` bytes into `into`: how many arrived (0 at the end), or the system's error.
using ReadSome = std::function<std::expected<std::size_t, std::error_code>(std::uint8_t* into, std::size_t count)>;

std::expected<ByteBuffer, std::string> read_all(const ReadSome& read_some, std::size_t size_hint)
{
    ByteBuffer buffer = ByteBuffer::uninitialized(size_hint);
    std::size_t filled = 0;
    std::size_t backed = 0; // the buffer is backed with memory up to here
    for (;;) {
        if (filled < buffer.size()) {
            // A stretch at a time: a size that was only a hint commits no more than what arrives.
            if (filled >= backed) {
                backed = filled + std::min(buffer.size() - filled, kBackedAhead);
                system::prefault_for_writing(buffer.data() + filled, backed - filled);
            }
            auto got = read_some(buffer.data() + filled, backed - filled);
            if (!got)
                return std::unexpected(error_text(got.error()));
            if (*got == 0)
                break;
            filled += *got;
            continue;
        }
        // The buffer is full: look for more through a small probe, so the common case (the size
        // was right) ends without allocating or copying anything.
        std::array<std::uint8_t, 64 * 1024> probe;
        auto got = read_some(probe.data(), probe.size());
        if (!got)
            return std::unexpected(error_text(got.error()));
        if (*got == 0)
            break;
        // The file grew after its size was taken: move to a larger buffer and keep reading.
        std::size_t extra = *got;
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

std::string too_large(std::uint64_t size)
{
    return "파일이 너무 커요(" + std::to_string(size) + "바이트).";
}

std::expected<ByteBuffer, std::string> checked_read(std::uint64_t size, std::uint64_t limit, const ReadSome& read_some)
{
    if (size > limit)
        return std::unexpected(too_large(size));
    auto bytes = read_all(read_some, static_cast<std::size_t>(size));
    if (!bytes)
        return std::unexpected("파일을 읽지 못했어요: " + bytes.error());
    return bytes;
}

#ifndef _WIN32
std::string errno_text(int code)
{
    return error_text(std::error_code(code, std::system_category()));
}

// Reads from `fd`, retrying when a signal interrupts a read.
ReadSome descriptor_reader(int fd)
{
    return [fd](std::uint8_t* into, std::size_t count) -> std::expected<std::size_t, std::error_code> {
        ssize_t got;
        do
            got = ::read(fd, into, count);
        while (got < 0 && errno == EINTR);
        if (got < 0)
            return std::unexpected(std::error_code(errno, std::system_category()));
        return static_cast<std::size_t>(got);
    };
}
#endif

} // namespace

#ifndef _WIN32
std::expected<ByteBuffer, std::string> read_to_end(int fd, std::size_t size_hint)
{
    return read_all(descriptor_reader(fd), size_hint);
}

std::expected<OpenedDocument, std::string> open_document(const std::filesystem::path& canonical, std::uint64_t limit)
{
    // Non-blocking, so a special file put in the document's place cannot hang the worker in open().
    UniqueFd file(::open(canonical.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid())
        return std::unexpected("파일 정보를 읽지 못했어요: " + errno_text(errno));

    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return std::unexpected("파일 정보를 읽지 못했어요: " + errno_text(errno));

    // Only a regular file has a size to trust and can be read again from its start; anything else
    // is refused the way reading it would fail.
    if (!S_ISREG(info.st_mode))
        return std::unexpected("파일을 읽지 못했어요: " + errno_text(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
    std::uint64_t size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    if (size > limit)
        return std::unexpected(too_large(size));
    return OpenedDocument{std::move(file), size};
}

std::expected<ByteBuffer, std::string> read_document(const std::filesystem::path& canonical, std::uint64_t limit)
{
    auto opened = open_document(canonical, limit);
    if (!opened)
        return std::unexpected(opened.error());
    return checked_read(opened->size, limit, descriptor_reader(opened->fd.get()));
}
#else
std::expected<ByteBuffer, std::string> read_document(const std::filesystem::path& canonical, std::uint64_t limit)
{
    system::Handle file(::CreateFileW(canonical.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return std::unexpected("파일 정보를 읽지 못했어요: " + error_text(system::last_error()));
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(file.get(), &size))
        return std::unexpected("파일 정보를 읽지 못했어요: " + error_text(system::last_error()));

    HANDLE handle = file.get();
    auto read_some = [handle](std::uint8_t* into, std::size_t count) -> std::expected<std::size_t, std::error_code> {
        DWORD got = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
        if (!::ReadFile(handle, into, chunk, &got, nullptr))
            return std::unexpected(system::last_error());
        return got;
    };
    return checked_read(size.QuadPart > 0 ? static_cast<std::uint64_t>(size.QuadPart) : 0, limit, read_some);
}
#endif

} // namespace kelvoran
