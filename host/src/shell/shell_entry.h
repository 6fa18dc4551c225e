#pragma once

// The boundary between the launcher and the shell module. The launcher owns the application
// name and needs only GLib/GIO; the module brings GTK and WebKit, and is loaded only by the first
// instance, so that a later launch forwards its command line without loading either.

#include "lib/generated_context.h"
#include "shell/later_launch.h"

#include <functional>

namespace kelvoran {

// Takes a later launch.
using LaterLaunchSink = std::function<void(LaterLaunch launch)>;

struct ShellLaunch {
    int argc = 0;
    char** argv = nullptr;
    AppContext context;
    // Set by the shell before its loop runs; until then later launches are not delivered.
    LaterLaunchSink later_launch;
};

// Runs the whole application in the calling thread's default main context; answers the exit code.
using ShellEntry = int (*)(ShellLaunch* launch);

// The module's file, beside the executable, and the entry it exports.
inline constexpr const char* kShellModuleFile = "libkelvoran-shell.so";
inline constexpr const char* kShellEntrySymbol = "kelvoran_shell_main";

} // namespace kelvoran
