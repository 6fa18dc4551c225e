#pragma once

// The command channel: a page's POST to "ipc://localhost/<command>", admitted by the permission
// set for the calling window (known from the web view that asked, never from the page) before
// anything else; its body read without blocking the loop; then the shell's own commands or the
// application's handler. Every request is answered exactly once.

#include "host/byte_buffer.h"
#include "lib/permissions.h"
#include "shell/command.h"
#include "shell/gtk/shell_core.h"

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace kelvoran {

struct CommandChannel {
    ShellCore* core = nullptr;
    const Permissions* permissions = nullptr;
    // The application's command handler; false: not handled. Unset: none.
    std::function<bool(CommandRequest&)> handler;
};

// Answers one request of the ipc scheme. Event-loop thread.
void serve_command_request(CommandChannel& channel, WebKitURISchemeRequest* request);

// A request's body as it arrived: bytes, or a raw body still with the page (the descriptor route).
using ArrivedBody = std::variant<ByteBuffer, std::unique_ptr<PageBody>>;

// One admitted request, whichever route it came by: bytes decoded as its Content-Type says, then
// the shell's own commands, then the application's. Event-loop thread.
void dispatch_command(CommandChannel& channel, std::string label, std::string command, std::vector<Header> headers,
                      ArrivedBody body, Responder responder);

} // namespace kelvoran
