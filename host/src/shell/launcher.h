#pragma once

// The first thing the program does: own the application name with a plain GApplication. A later
// launch hands its command line to the instance that owns it and ends with status 0; the first
// one loads the shell module and gives it the rest of the start-up. No GTK or WebKit here, and
// nothing of the C++ runtime: a later launch costs what a plain GIO program costs.

namespace kelvoran {

// Runs the launcher for `argc`/`argv`; answers the process exit code. A module that cannot be
// loaded ends the first instance with the fatal message on standard error and status 1.
int launch(int argc, char** argv);

} // namespace kelvoran
