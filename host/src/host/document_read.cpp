#include "host/document_read.h"

#include "host/file_rules.h"
#include "host/system/file_read.h"
#include "host/system/folder_entry.h"
#include "host/system/memory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <system_error>

#ifndef _WIN32
#include <cerrno>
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

std::string cannot_read(const std::error_code& error) { return "파일을 읽지 못했어요: " + error_text(error); }

ReadSome handle_reader(const system::ReadHandle& file)
{
    return [&file](std::uint8_t* into, std::size_t count) { return system::read_some(file, into, count); };
}

// The document opened and checked, in the order the messages follow: its information, its kind
// and size, then the open itself.
std::expected<system::OpenedEntry, std::string> open_checked(const system::Folder& folder, system::NativeView name,
                                                             std::uint64_t limit, std::string_view refusal)
{
    auto info = system::entry_info(folder, name);
    if (!info)
        return std::unexpected("파일 정보를 읽지 못했어요: " + error_text(info.error()));
    // A link put where the granted file was: not that file.
    if (info->kind == system::EntryKind::Link)
        return std::unexpected(std::string(refusal));
    // Only a regular file has a size to trust and can be read again from its start; anything
    // else is refused the way reading it would fail.
    if (info->kind != system::EntryKind::Regular)
        return std::unexpected(cannot_read(system::not_a_regular_file(info->kind)));
    if (info->size > limit)
        return std::unexpected(too_large(info->size));

    // Without following a link and without waiting: something may have taken the file's place
    // since it was looked at.
    auto opened = system::open_entry_for_reading(folder, name);
    if (!opened) {
        if (opened.error().displaced)
            return std::unexpected(std::string(refusal));
        return std::unexpected(cannot_read(opened.error().error));
    }
    if (opened->info.kind != system::EntryKind::Regular)
        return std::unexpected(cannot_read(system::not_a_regular_file(opened->info.kind)));
    if (opened->info.size > limit)
        return std::unexpected(too_large(opened->info.size));
    return std::move(*opened);
}

} // namespace

#ifndef _WIN32
std::expected<ByteBuffer, std::string> read_to_end(int fd, std::size_t size_hint)
{
    return read_all(
        [fd](std::uint8_t* into, std::size_t count) -> std::expected<std::size_t, std::error_code> {
            ssize_t got;
            do
                got = ::read(fd, into, count);
            while (got < 0 && errno == EINTR);
            if (got < 0)
                return std::unexpected(std::error_code(errno, std::system_category()));
            return static_cast<std::size_t>(got);
        },
        size_hint);
}

std::expected<OpenedDocument, std::string> open_document(const system::Folder& folder, system::NativeView name,
                                                         std::uint64_t limit, std::string_view refusal)
{
    auto opened = open_checked(folder, name, limit, refusal);
    if (!opened)
        return std::unexpected(opened.error());
    return OpenedDocument{std::move(opened->handle), opened->info.size};
}
#endif

std::expected<ByteBuffer, std::string> read_document(const system::Folder& folder, system::NativeView name,
                                                     std::uint64_t limit, std::string_view refusal)
{
    auto opened = open_checked(folder, name, limit, refusal);
    if (!opened)
        return std::unexpected(opened.error());
    auto bytes = read_all(handle_reader(opened->handle), static_cast<std::size_t>(opened->info.size));
    if (!bytes)
        return std::unexpected("파일을 읽지 못했어요: " + bytes.error());
    return bytes;
}

} // namespace kelvoran
