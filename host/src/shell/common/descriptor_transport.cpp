/*
 * Moves a page's raw bodies and raw replies through file descriptors. fill_from_page sends a file
 * with the mark 'w' over the body channel, waits for the web process's BodyWritten and checks the
 * file's size against the length the page gave. receive_body builds on it with an in-memory file
 * that it seals before reading. refuse_body shuts the channel down, so the web process's receive
 * returns without a file. sealed_memory_file makes a sealed in-memory file from reply bytes.
 * descriptor_request_headers rebuilds the header list the ipc scheme would have given.
 */
#include "shell/common/descriptor_transport.h"

#include "host/document_read.h"
#include "host/file_rules.h"
#include "shell/common/descriptor_packet.h"
#include "shell/common/ipc_protocol.h"

#include "shell/json_text.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kelvoran {

std::expected<std::vector<Header>, std::string> descriptor_request_headers(std::string_view headers_json, bool raw_body)
{
    std::vector<Header> headers;
    // Content-Type always comes first and depends only on the body's kind, so header(), which
    // answers the first match, returns this value.
    headers.push_back({"Content-Type", raw_body ? "application/octet-stream" : "application/json"});
    // An empty text means the page sent no extra headers; it is not a bad request.
    if (headers_json.empty())
        return headers;
    auto parsed = parse_json_text(headers_json);
    if (!parsed.is_object())
        return std::unexpected(bad_request_error());
    for (const auto& [name, value] : parsed.items()) {
        // A single value that is not a string, or a single empty name, rejects the whole set.
        if (!value.is_string() || name.empty())
            return std::unexpected(bad_request_error());
        // The probe reuses CommandRequest::header's case-insensitive match, so the page's
        // Content-Type is dropped in any letter case.
        CommandRequest probe;
        probe.headers = {{name, ""}};
        if (probe.header("Content-Type"))
            continue; // the body's kind decides it, as the page interface does on the ipc scheme
        headers.push_back({name, value.get<std::string>()});
    }
    return headers;
}

namespace {

std::string errno_text(int code)
{
    return error_text(std::error_code(code, std::system_category()));
}

BodyFillFailure lost(std::string text)
{
    return BodyFillFailure{{}, std::move(text)};
}

} // namespace

std::expected<UniqueFd, std::string> sealed_memory_file(std::span<const std::uint8_t> bytes)
{
    // MFD_ALLOW_SEALING is what lets the seals below be added.
    UniqueFd file(::memfd_create("kelvoran-reply", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!file.valid())
        return std::unexpected(errno_text(errno));
    std::size_t written = 0;
    while (written < bytes.size()) {
        auto count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as EIO, so the loop cannot spin forever.
        if (count <= 0)
            return std::unexpected(errno_text(count < 0 ? errno : EIO));
        written += static_cast<std::size_t>(count);
    }
    // After F_SEAL_SEAL the seals can no longer change. The size and content are then fixed for
    // every holder of the descriptor.
    if (::fcntl(file.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return std::unexpected(errno_text(errno));
    return file;
}

std::expected<void, BodyFillFailure> fill_from_page(int channel, int file, std::uint64_t length)
{
    const std::uint8_t mark = 'w';
    if (!send_packet(channel, std::span(&mark, 1), file))
        return std::unexpected(lost("the web process did not take the file (" + errno_text(errno) + ")"));
    BodyWritten answer;
    ssize_t got;
    // This waits for the one BodyWritten packet. A return of 0 means the web process closed its
    // end.
    do
        got = ::recv(channel, &answer, sizeof answer, 0);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return std::unexpected(lost(errno_text(errno)));
    // A short answer, including 0 from a closed end, counts as a lost body.
    if (got != static_cast<ssize_t>(sizeof answer))
        return std::unexpected(lost("the web process ended before it had written the body"));
    if (answer.error != 0)
        return std::unexpected(BodyFillFailure{std::error_code(answer.error, std::system_category()), {}});
    // The file, not the web process's word, tells what arrived.
    struct stat info {};
    if (::fstat(file, &info) != 0)
        return std::unexpected(lost(errno_text(errno)));
    auto arrived = static_cast<std::uint64_t>(info.st_size);
    // For example, a length of 1000 with a 600-byte file gives "600 of 1000 bytes arrived".
    if (arrived != length)
        return std::unexpected(lost(std::to_string(arrived) + " of " + std::to_string(length) + " bytes arrived"));
    return {};
}

std::expected<ByteBuffer, std::string> receive_body(int channel, std::uint64_t length)
{
    UniqueFd file(::memfd_create("kelvoran-body", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!file.valid()) {
        // The web process was never sent a file, so the channel is refused to let it go on.
        refuse_body(channel);
        return std::unexpected(errno_text(errno));
    }
    auto filled = fill_from_page(channel, file.get(), length);
    if (!filled)
        return std::unexpected(filled.error().lost.empty() ? error_text(filled.error().write_error) : filled.error().lost);
    // The web process may keep its copy of the descriptor; from here on it changes nothing.
    if (::fcntl(file.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return std::unexpected(errno_text(errno));
    // Sealed at the length the page gave: the buffer holds no more than what is there.
    auto body = read_to_end(file.get(), static_cast<std::size_t>(length));
    // A read that stops short gets the same "of" wording as fill_from_page.
    if (body && body->size() != length)
        return std::unexpected(std::to_string(body->size()) + " of " + std::to_string(length) + " bytes arrived");
    return body;
}

void refuse_body(int channel)
{
    // The socket itself, whoever else holds a descriptor of it.
    (void)::shutdown(channel, SHUT_RDWR);
}

} // namespace kelvoran
