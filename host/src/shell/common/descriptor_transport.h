#pragma once

// The descriptor route of the command channel: the rules both ends agree on, free of GTK. The
// page's documents travel through file descriptors between the web process and the host instead
// of through the ipc scheme, which streams in small chunks; every other command, and every page
// whose web process lacks the bridge, keeps using the ipc scheme.

#include "shell/command.h"
#include "shell/common/descriptor_wire.h"
#include "host/unique_fd.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran {

// The headers of a descriptor-route request as the ipc scheme would have delivered them: the
// page's own headers (a JSON object of strings, Content-Type among them ignored) and the
// Content-Type that the body's kind gives. The error is the shell's bad-request wording.
std::expected<std::vector<Header>, std::string> descriptor_request_headers(std::string_view headers_json, bool raw_body);

// A sealed in-memory file holding `bytes`, for a raw reply that does not come from a file.
std::expected<UniqueFd, std::string> sealed_memory_file(std::span<const std::uint8_t> bytes);

} // namespace kelvoran
