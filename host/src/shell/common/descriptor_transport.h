#pragma once

// The descriptor route of the command channel: the rules both ends agree on, free of GTK. The
// page's documents travel through file descriptors between the web process and the host instead
// of through the ipc scheme, which streams in small chunks; every other command, and every page
// whose web process lacks the bridge, keeps using the ipc scheme.

#include "host/byte_buffer.h"
#include "host/unique_fd.h"
#include "shell/command.h"
#include "shell/common/descriptor_wire.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kelvoran {

// The headers of a descriptor-route request as the ipc scheme would have delivered them: the
// page's own headers (a JSON object of strings, Content-Type among them ignored) and the
// Content-Type that the body's kind gives. The error is the shell's bad-request wording.
std::expected<std::vector<Header>, std::string> descriptor_request_headers(std::string_view headers_json, bool raw_body);

// A sealed in-memory file holding `bytes`, for a raw reply that does not come from a file.
std::expected<UniqueFd, std::string> sealed_memory_file(std::span<const std::uint8_t> bytes);

// Why a raw body did not fill the file it was meant for.
struct BodyFillFailure {
    // Set when the web process could not write it: the system's error of that write.
    std::error_code write_error;
    // Otherwise what became of the body, for the shell's "lost its request body" error.
    std::string lost;
};

// Has the web process write the page's raw body into `file` (open for writing, empty) over the
// body channel (see descriptor_wire.h): hands it the descriptor and waits for its answer, so it
// blocks until the web process has written or has ended; a worker thread calls it. The file must
// then hold exactly `length` bytes, the length the page gave, or the body counts as lost.
std::expected<void, BodyFillFailure> fill_from_page(int channel, int file, std::uint64_t length);

// A raw body into the host's memory: the web process fills an in-memory file, which is sealed
// against further writes before it is read. On failure: the text after "lost its request body: ".
std::expected<ByteBuffer, std::string> receive_body(int channel, std::uint64_t length);

// Lets the web process know that no body is wanted, so the page it holds back goes on; any
// copies of the channel's descriptor elsewhere do not keep it waiting.
void refuse_body(int channel);

} // namespace kelvoran
