#pragma once

// The descriptor route of the command channel: a page's command that the web process's bridge
// sends as a user message, or down the page's own channel (page_channel.h), with document bytes
// in file descriptors instead of the ipc scheme. The checks are the scheme's, in the same order:
// the calling window is the one whose web view sent the message or handed over the channel, and
// nothing the page says picks another.

#include "host/unique_fd.h"
#include "shell/common/task_runtime.h"
#include "shell/gtk/command_channel.h"
#include "shell/gtk/once_reply.h"
#include "shell/gtk/page_channel.h"
#include "shell/gtk/shell_core.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

typedef struct _GVariant GVariant;

namespace kelvoran {

class Host;

struct DescriptorRoute {
    CommandChannel* channel = nullptr;
    TaskRuntime* tasks = nullptr;
    // `read_file` hands the web process the document itself when there is a host; otherwise it
    // goes to the channel like any other command.
    Host* host = nullptr;
    // The pages' own channels; their readers end with the route.
    std::shared_ptr<PageChannels> page_channels = std::make_shared<PageChannels>();
};

// A reply on this route: a JSON text, an error value, or bytes in a descriptor.
struct DescriptorAnswer {
    // Implicit: most answers are a reply alone.
    DescriptorAnswer(Reply reply_, UniqueFd document_ = UniqueFd())
        : reply(std::move(reply_))
        , document(std::move(document_))
    {
    }
    Reply reply;
    UniqueFd document; // read_file: the opened document, sent instead of reply bytes
};

using DescriptorReply = OnceReply<DescriptorAnswer>;

// The answer as the wire carries it (descriptor_wire.h): raw bytes that are not a file yet go
// into a sealed in-memory file.
struct WireAnswer {
    std::uint8_t kind = 0;
    std::string json;
    std::uint64_t size = 0;
    UniqueFd fd;
};
WireAnswer wire_answer(DescriptorAnswer& answer);
// Its reply parameters (kReplyParameters), a floating reference.
GVariant* reply_parameters(const WireAnswer& wire);

// One request of the bridge as it arrived, whichever way.
struct BridgeRequest {
    std::string command;
    std::string headers_json;
    std::string json_text;
    bool raw = false;
    std::uint64_t length = 0;
    UniqueFd body_channel; // a raw body's channel
    std::optional<ByteBuffer> inline_body; // or a small raw body itself, from the page's channel
};

// The request that invocation parameters (kInvokeParameters) describe; nothing when they are
// not of that type.
std::optional<BridgeRequest> bridge_request_of(GVariant* parameters);

// Checks and answers one request of the window `label`, whose web view shows an application page
// when `app_page`. On the event-loop thread, or on a page channel's reader: then `read_file`
// opens the document right there, and the rest goes to the loop.
void route_bridge_request(DescriptorRoute& route, std::string label, bool app_page, BridgeRequest request,
                          std::shared_ptr<DescriptorReply> reply);

// Sends the window's user messages of the bridge to its descriptor route.
void attach_descriptor_route(ShellWindow& window);

// The window is being destroyed: its page's channels end with it.
void detach_descriptor_route(ShellWindow& window);

} // namespace kelvoran
