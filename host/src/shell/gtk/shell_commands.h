#pragma once

// The shell's own side of the page's conversation, which never reaches the host: the commands
// event_listen and event_unlisten keep the page's subscriptions and window_set_title sets the
// calling window's title; an event goes to a window's page only when that page subscribed to it
// and is a page of the application origin. Event-loop thread only.

#include "shell/command.h"
#include "shell/gtk/shell_core.h"

#include <expected>
#include <string>

namespace kelvoran {

// Runs `request` when it is one of the shell's commands and answers whether it was.
bool run_shell_command(ShellCore& core, CommandRequest& request);

// Runs `script` (the page interface's dispatch of `event`) in the window's page. A window that is
// not there is an error; a page that does not listen gets nothing.
std::expected<void, std::string> emit_to_page(ShellCore& core, const std::string& label, const std::string& event,
                                              const std::string& script);

} // namespace kelvoran
