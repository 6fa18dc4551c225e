#pragma once

// A launch's argument list (program path first) and working directory, as GIO carries them from
// a later launch to the running instance.

#include <gio/gio.h>

#include <string>
#include <vector>

namespace kelvoran {

struct LaunchCommandLine {
    std::vector<std::string> arguments;
    std::string working_dir;
};

inline LaunchCommandLine launch_command_line(GApplicationCommandLine* command_line)
{
    LaunchCommandLine launch;
    int count = 0;
    gchar** values = g_application_command_line_get_arguments(command_line, &count);
    for (int i = 0; i < count; ++i)
        launch.arguments.emplace_back(values[i]);
    g_strfreev(values);
    const gchar* cwd = g_application_command_line_get_cwd(command_line);
    launch.working_dir = cwd ? cwd : "";
    return launch;
}

} // namespace kelvoran
