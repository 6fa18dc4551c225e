#pragma once

// Start-up: assembling the application from the host and the shell, then running it.

#include "host/host.h"
#include "host/native_dialogs.h"
#include "lib/generated_context.h"
#include "shell/app.h"
#include "shell/builder.h"
#include "shell/shell_entry.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kelvoran {

// The shell module's side of start-up, in the first instance: builds the application context,
// assembles the application from it and what the launcher hands over, and runs its event loop;
// answers the process exit code.
int run(ShellLaunch& launch);

// Once the loop runs: gives the dialogs the application, attaches the recent-documents file and
// routes the start-up paths (`arguments`: program path first).
void setup(std::shared_ptr<NativeDialogs> dialogs, App& app, std::string_view identifier,
           const std::vector<std::string>& arguments);

// Milliseconds since 1970-01-01T00:00:00 UTC from the system's wall clock; 0 before 1970.
std::uint64_t now_ms();

// The working directory, or "." when it cannot be read.
std::filesystem::path current_dir_or_dot();

// Installs the host as the application's one host object, with its command and window-event handlers.
AppBuilder& register_host(AppBuilder& builder, std::shared_ptr<Host> host);

// The body of the context thread.
AppContext context_thread_main(AssetTable assets);

// Runs `context_thread_main` on a thread with an 8 MiB stack and waits for it; the error is the
// fatal message when the thread cannot be started.
std::expected<AppContext, std::string> build_context(AssetTable assets);

} // namespace kelvoran
