#pragma once

// What the host and the web-process bridge say to each other; shared by both, so nothing here
// may depend on more than the standard library.

#include <cstdint>
#include <string_view>

namespace kelvoran {

// The user message the web process sends for one invocation, and the GVariant type of its
// parameters: command, the page's extra headers as a JSON object, the JSON body text (empty for a
// raw body), whether the body is raw bytes (then the message's one descriptor yields them) and
// their length as the page knows it.
inline constexpr std::string_view kInvokeMessage = "kelvoran.invoke";
inline constexpr std::string_view kInvokeParameters = "(sssbt)";
// The reply's parameters: the reply kind, the JSON text of a JSON or error reply, and the byte
// count of a raw reply (then the reply's one descriptor holds them, to be read from offset 0
// until its end).
inline constexpr std::string_view kReplyParameters = "(yst)";
enum class WireReply : std::uint8_t { Json = 0, Bytes = 1, Error = 2 };

// Where the web process puts its bridge function until the page interface takes it.
inline constexpr std::string_view kBridgeProperty = "__kelvoran_documents__";

} // namespace kelvoran
