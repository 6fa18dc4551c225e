#include "shell/gtk/launch_notice.h"

#include "shell/common/startup_id.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <utility>

namespace kelvoran {

namespace {

bool on_wayland()
{
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_WAYLAND_DISPLAY(display);
}

// On Wayland the compositor lets a window forward for its activation token; the display hands
// the token to the next focus request.
void hand_token_to_display(const std::string& token)
{
    gdk_wayland_display_set_startup_notification_id(gdk_display_get_default(), token.c_str());
}

} // namespace

void begin_launch_notice(ShellCore& core, const LaterLaunch& launch)
{
    const std::string& id =
        on_wayland() && !launch.activation_token.empty() ? launch.activation_token : launch.startup_id;
    core.launch_notice.reset();
    if (!id.empty())
        core.launch_notice = id;
}

bool launch_notice_to_new_window(ShellCore& core, GtkWindow* window)
{
    auto id = std::exchange(core.launch_notice, std::nullopt);
    if (!id)
        return false;
    if (on_wayland()) {
        hand_token_to_display(*id);
        return true;
    }
    gtk_window_set_startup_id(window, id->c_str()); // completed when the window is mapped
    return false;
}

std::uint32_t launch_notice_to_shown_window(ShellCore& core, GtkWindow* window)
{
    auto id = std::exchange(core.launch_notice, std::nullopt);
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    if (id && on_wayland()) {
        hand_token_to_display(*id);
        return GDK_CURRENT_TIME;
    }
    if (id) {
        // Marks the window as the launch's and, since it is shown, completes the notification.
        gtk_window_set_startup_id(window, id->c_str());
        if (auto time = startup_id_time(*id))
            return *time;
    }
    // A real timestamp, so that the window manager does not take this for focus stealing.
    if (native && GDK_IS_X11_WINDOW(native))
        return gdk_x11_get_server_time(native);
    return GDK_CURRENT_TIME;
}

void end_launch_notice(ShellCore& core)
{
    if (auto id = std::exchange(core.launch_notice, std::nullopt))
        gdk_notify_startup_complete_with_id(id->c_str());
}

} // namespace kelvoran
