#include "shell/common/descriptor_transport.h"

#include "host/file_rules.h"
#include "shell/common/ipc_protocol.h"

#include "shell/json_text.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kelvoran {

std::expected<std::vector<Header>, std::string> descriptor_request_headers(std::string_view headers_json, bool raw_body)
{
    std::vector<Header> headers;
    headers.push_back({"Content-Type", raw_body ? "application/octet-stream" : "application/json"});
    if (headers_json.empty())
        return headers;
    auto parsed = parse_json_text(headers_json);
    if (!parsed.is_object())
        return std::unexpected(bad_request_error());
    for (const auto& [name, value] : parsed.items()) {
        if (!value.is_string() || name.empty())
            return std::unexpected(bad_request_error());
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

} // namespace

std::expected<UniqueFd, std::string> sealed_memory_file(std::span<const std::uint8_t> bytes)
{
    UniqueFd file(::memfd_create("kelvoran-reply", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!file.valid())
        return std::unexpected(errno_text(errno));
    std::size_t written = 0;
    while (written < bytes.size()) {
        auto count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return std::unexpected(errno_text(count < 0 ? errno : EIO));
        written += static_cast<std::size_t>(count);
    }
    if (::fcntl(file.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return std::unexpected(errno_text(errno));
    return file;
}

} // namespace kelvoran
