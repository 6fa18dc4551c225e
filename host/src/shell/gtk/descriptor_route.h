#pragma once

// The descriptor route of the command channel: a page's command that the web process's bridge
// sends as a user message, with document bytes in file descriptors instead of the ipc scheme.
// The checks are the scheme's, in the same order: the calling window is the one whose web view
// sent the message, and nothing the page says picks another.

#include "shell/common/task_runtime.h"
#include "shell/gtk/command_channel.h"
#include "shell/gtk/shell_core.h"

namespace kelvoran {

class Host;

struct DescriptorRoute {
    CommandChannel* channel = nullptr;
    TaskRuntime* tasks = nullptr;
    // `read_file` hands the web process the document itself when there is a host; otherwise it
    // goes to the channel like any other command.
    Host* host = nullptr;
};

// Sends the window's user messages of the bridge to its descriptor route.
void attach_descriptor_route(ShellWindow& window);

} // namespace kelvoran
