#pragma once

// The first thing the program does: own the application name with a plain GApplication. A later
// launch hands its command line to the instance that owns it and ends with status 0; the first
// one loads the shell module and gives it the rest of the start-up. No GTK or WebKit here.

#include "lib/generated_context.h"

#include <expected>
#include <filesystem>
#include <string>

namespace kelvoran {

// Where the shell module is: beside the running executable.
std::expected<std::filesystem::path, std::string> shell_module_path();

// Runs the launcher for `argc`/`argv`; answers the process exit code. A module that cannot be
// loaded ends the first instance with the fatal message on standard error and status 1.
int launch(int argc, char** argv, AppContext context);

} // namespace kelvoran
