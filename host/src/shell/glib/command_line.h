#pragma once

// A launch as GIO carries it from a later launch to the running instance: the argument list
// (program path first), the working directory, the startup-notification id and activation token
// under the keys of the platform data that the toolkit's own application class uses, and the
// launching process's id when it gave one.

#include "shell/glib/launch_platform_data.h"
#include "shell/later_launch.h"

#include <gio/gio.h>

namespace kelvoran {

inline LaterLaunch launch_command_line(GApplicationCommandLine* command_line)
{
    LaterLaunch launch;
    int count = 0;
    gchar** values = g_application_command_line_get_arguments(command_line, &count);
    for (int i = 0; i < count; ++i)
        launch.arguments.emplace_back(values[i]);
    g_strfreev(values);
    const gchar* cwd = g_application_command_line_get_cwd(command_line);
    launch.working_dir = cwd ? cwd : "";
    if (GVariant* platform = g_application_command_line_get_platform_data(command_line)) {
        const gchar* text = nullptr;
        if (g_variant_lookup(platform, kStartupIdKey, "&s", &text))
            launch.startup_id = text;
        if (g_variant_lookup(platform, kActivationTokenKey, "&s", &text))
            launch.activation_token = text;
        gint32 pid = 0;
        if (g_variant_lookup(platform, kLauncherPidKey, "i", &pid) && pid > 0)
            launch.launcher_pid = pid;
        g_variant_unref(platform);
    }
    return launch;
}

} // namespace kelvoran
