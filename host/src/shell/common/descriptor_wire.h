#pragma once

// What the host and the web-process bridge say to each other; shared by both, so nothing here
// may depend on more than the standard library.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvoran {

// The user message the web process sends for one invocation, and the GVariant type of its
// parameters: command, the page's extra headers as a JSON object, the JSON body text (empty for a
// raw body), whether the body is raw bytes (then the message's one descriptor is the body
// channel, below) and their length as the page knows it.
inline constexpr std::string_view kInvokeMessage = "kelvoran.invoke";
inline constexpr std::string_view kInvokeParameters = "(sssbt)";
// The reply's parameters: the reply kind, the JSON text of a JSON or error reply, and the byte
// count of a raw reply (then the reply's one descriptor holds them, to be read from offset 0
// until its end).
inline constexpr std::string_view kReplyParameters = "(yst)";
enum class WireReply : std::uint8_t { Json = 0, Bytes = 1, Error = 2 };

// The page's own channel to the host: a sequenced-packet socket that the web process hands over
// once, in the user message kChannelMessage (no parameters, the socket as its one descriptor),
// answered with "(b)": whether the host took it. From then on the bridge's requests may go down
// the channel instead of as user messages, each one packet: the request's id, the invocation's
// parameters, and a raw body of at most kInlineBodyLimit bytes itself (empty otherwise); a larger
// raw body comes down the body channel, the packet's one descriptor. Each request is answered by
// one packet: the id and the reply's parameters, with the reply's descriptor for raw bytes. A
// packet never exceeds kChannelPacketLimit; a larger request goes as a user message.
inline constexpr std::string_view kChannelMessage = "kelvoran.channel";
inline constexpr std::string_view kChannelRequest = "(t(sssbt)ay)";
inline constexpr std::string_view kChannelReply = "(t(yst))";
inline constexpr std::size_t kInlineBodyLimit = 128 * 1024;
inline constexpr std::size_t kChannelPacketLimit = kInlineBodyLimit + 64 * 1024;

// A raw body's channel: a sequenced-packet socket whose other end stays with the web process.
// The host sends one packet carrying one descriptor, a file open for writing; the web process
// writes the page's bytes into it from offset 0, on the page's thread (so the page cannot change
// them meanwhile), closes it and answers with one BodyWritten. A packet without a descriptor, or
// the channel's end, means the host wants no body: it refused the request, and its reply says why.
struct BodyWritten {
    std::int32_t error = 0; // the system's error number of a failed write; 0 when all went
    std::uint32_t unused = 0;
    std::uint64_t count = 0; // the bytes written
};

// Where the web process puts its bridge function until the page interface takes it.
inline constexpr std::string_view kBridgeProperty = "__kelvoran_documents__";
// Where it puts, only while the program writes the benchmarks' milestones, the function by which
// the page interface marks its own (its script run, its first command).
inline constexpr std::string_view kMarkProperty = "__kelvoran_mark__";
// The event the web process dispatches at the page's document once it has settled commands from
// outside any script, and for which the page interface listens: the page's engine runs the
// promise reactions queued meanwhile as that listener returns, instead of at its next task.
inline constexpr std::string_view kSettledEvent = "kelvoran-bridge-settled";

} // namespace kelvoran
