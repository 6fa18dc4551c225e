#pragma once

// The page's twelve host commands: recognised by name, run inline on the event-loop thread or as
// a task on a worker, arguments decoded, the host operation called, the reply encoded.

#include "host/host.h"
#include "shell/app.h"
#include "shell/command.h"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran {

// False when the name is none of the twelve: the request is left unanswered for the shell.
bool dispatch_command(App& app, CommandRequest& request);

// JSON null for done, or the error value holding the message.
Reply command_reply(const std::expected<void, Message>& outcome);

// The percent-decoded value of a request header, or "요청에 <name> 가 없어요.".
std::expected<std::string, Message> request_header(const std::vector<Header>& headers, std::string_view name);

} // namespace kelvoran
