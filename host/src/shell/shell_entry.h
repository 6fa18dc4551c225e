#pragma once

// The boundary between the launcher and the shell module. The launcher owns the application
// name and needs only GLib/GIO; the module brings GTK, WebKit and everything of the application,
// and is loaded only by the first instance, so that a later launch forwards its command line
// without loading either. The launcher links no C++ runtime of its own, so nothing but plain
// data crosses here.

typedef struct _GApplication GApplication;
typedef struct _GApplicationCommandLine GApplicationCommandLine;

namespace kelvoran {

class RunningApp;

struct ShellLaunch {
    int argc = 0;
    char** argv = nullptr;
    // Set by the module before its loop runs: takes a later launch's command line, with `sink`
    // and the application that received it. Until then later launches are not delivered.
    void (*later_launch)(void* sink, GApplication* application, GApplicationCommandLine* command_line) = nullptr;
    void* sink = nullptr;
};

// Runs the whole application in the calling thread's default main context; answers the exit code.
using ShellEntry = int (*)(ShellLaunch* launch);

// The module's file, beside the executable, and the entry it exports.
inline constexpr const char kShellModuleFile[] = "libkelvoran-shell.so";
inline constexpr const char kShellEntrySymbol[] = "kelvoran_shell_main";

// From now on the launcher's later launches go to `app`; with nullptr they are no longer delivered.
// Event-loop thread. (Module side.)
void connect_later_launches(ShellLaunch& launch, RunningApp* app);

} // namespace kelvoran
