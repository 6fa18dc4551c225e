/*
 * Creates application windows and wires their GTK signals to the shell core. make_window checks
 * the label and builds a heap-owned ShellWindow with its toplevel and web view. It places the
 * window from stored geometry or from the settings, connects the window signals and the page,
 * descriptor and drop helpers, and hands ownership to the core's table; only then does it load the
 * page and show the window. The signal handlers keep the window's maximised, fullscreen and
 * iconified flags and its last normal geometry current, feeding the WindowStateStore. A close
 * request runs the core's window-event handlers first, and destroy removes the window from the
 * table before announcing it.
 */
#include "shell/gtk/window.h"

#include "shell/common/ipc_protocol.h"
#include "shell/gtk/descriptor_route.h"
#include "shell/gtk/file_drop.h"
#include "shell/gtk/launch_notice.h"
#include "shell/gtk/page_life.h"
#include "shell/gtk/page_policy.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <utility>

namespace kelvoran {

namespace {

void remember_geometry(ShellWindow& w)
{
    // Nothing is stored until a normal geometry exists, either from the store at placement or from
    // a configure event outside maximised or fullscreen state.
    if (!w.state_store || !w.geometry)
        return;
    auto geometry = *w.geometry;
    // The maximised flag comes from the live state, while size and position stay those of the last
    // unmaximised frame, so a restored window returns to that frame.
    geometry.maximized = w.maximized;
    w.state_store->remember(w.label, geometry);
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, ShellWindow* w)
{
    // A window already being destroyed closes without asking the handlers again.
    if (w->destroying)
        return FALSE;
    auto* core = w->core;
    // The label and core are copied first, because a handler may destroy the window and free `w`.
    std::string label = w->label;
    bool prevented = false;
    WindowEvent event;
    event.kind = WindowEvent::Kind::CloseRequested;
    event.prevent_close = [&prevented] { prevented = true; };
    core->window_event(label, event);
    if (prevented)
        return TRUE;
    // Looked up again by label, since a handler may have destroyed the window while running.
    auto* still = find_window(*core, label);
    if (!still || still->destroying)
        return TRUE; // a handler already destroyed it
    // Marked so that the destroy path and a later destroy_window do not ask again.
    still->destroying = true;
    return FALSE;
}

void on_destroy(GtkWidget*, ShellWindow* w)
{
    // Disconnected first, so no further signal reaches `w` while the core lets go of it.
    g_signal_handlers_disconnect_by_data(w->window, w);
    g_signal_handlers_disconnect_by_data(w->view, w);
    detach_descriptor_route(*w);
    remember_geometry(*w);
    // Written at once rather than on the store's timer, since the window is going.
    if (w->state_store)
        w->state_store->flush();
    auto* core = w->core;
    std::string label = w->label;
    // take_window moves ownership out of the table, so the handlers below no longer find the
    // window by label, while `gone` keeps `w` alive until the end of this function.
    auto gone = take_window(*core, label);
    WindowEvent event;
    event.kind = WindowEvent::Kind::Destroyed;
    core->window_event(label, event);
    // `gone` goes here, after the handlers.
}

gboolean on_configure_event(GtkWidget*, GdkEvent*, ShellWindow* w)
{
    // While maximised or fullscreen the frame is not one to restore, so the last normal geometry
    // is kept as it was.
    if (!w->maximized && !w->fullscreen) {
        WindowGeometry geometry;
        gtk_window_get_size(w->window, &geometry.width, &geometry.height);
        gtk_window_get_position(w->window, &geometry.x, &geometry.y);
        w->geometry = geometry;
    }
    remember_geometry(*w);
    return FALSE;
}

gboolean on_window_state_event(GtkWidget*, GdkEventWindowState* event, ShellWindow* w)
{
    auto state = event->new_window_state;
    w->iconified = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    // Once GTK reports the window as not iconified, a pending unminimise request is over.
    if (!w->iconified)
        w->restore_asked = false;
    w->maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    w->fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    remember_geometry(*w);
    return FALSE;
}

GtkWindow* new_toplevel(const WindowMaker& maker, const WindowSettings& settings)
{
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_application(window, maker.application);
    // A group of its own: a modal dialog, which joins its owner's group, then holds back input
    // to its owner alone, and every other window stays usable.
    GtkWindowGroup* group = gtk_window_group_new();
    gtk_window_group_add_window(group, window);
    g_object_unref(group); // the window keeps it
    gtk_window_set_title(window, settings.title.c_str());
    gtk_window_set_resizable(window, settings.resizable);
    gtk_window_set_decorated(window, settings.decorations);
    gtk_window_set_deletable(window, settings.closable);
    gtk_window_set_keep_above(window, settings.always_on_top);
    if (!settings.focused)
        gtk_window_set_focus_on_map(window, FALSE);
    if (maker.icon)
        gtk_window_set_icon(window, maker.icon);

    // Zero-initialised, so hint fields left unused carry no garbage.
    GdkGeometry hints{};
    int mask = GDK_HINT_MIN_SIZE;
    hints.min_width = settings.min_width;
    hints.min_height = settings.min_height;
    // A maximum on one axis still needs both fields; the open axis gets G_MAXSHORT, e.g. max_width
    // 800 with no max_height gives 800 by G_MAXSHORT.
    if (settings.max_width || settings.max_height) {
        mask |= GDK_HINT_MAX_SIZE;
        hints.max_width = settings.max_width.value_or(G_MAXSHORT);
        hints.max_height = settings.max_height.value_or(G_MAXSHORT);
    }
    gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
    return window;
}

// Size and position from the stored geometry when there is one, else from the settings. Answers
// whether the window starts maximised.
bool place(ShellWindow& w)
{
    const auto& settings = w.settings;
    int width = settings.width;
    int height = settings.height;
    bool maximized = settings.maximized;
    std::optional<std::pair<int, int>> position;
    if (w.state_store) {
        if (auto stored = w.state_store->stored(settings.label)) {
            width = stored->width;
            height = stored->height;
            position = std::pair{stored->x, stored->y};
            maximized = stored->maximized;
            // Seeds the remembered geometry, so the stored frame is written back even when the
            // window closes before any configure event.
            w.geometry = *stored;
        }
    }
    // Sizes below the minimum are raised to it, e.g. a stored width of 200 with a minimum of 320
    // gives 320.
    width = std::max(width, settings.min_width);
    height = std::max(height, settings.min_height);
    gtk_window_set_default_size(w.window, width, height);
    // A stored position wins over centring.
    if (position)
        gtk_window_move(w.window, position->first, position->second);
    else if (settings.centered)
        gtk_window_set_position(w.window, GTK_WIN_POS_CENTER);
    return maximized;
}

WebKitWebView* new_web_view(const WindowMaker& maker, const WindowSettings& settings)
{
    // Built with the shared context and content manager, so every window gets the same schemes and
    // page script.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", maker.web.context,
                                              "user-content-manager", maker.web.content_manager,
                                              "is-controlled-by-automation", maker.automation ? TRUE : FALSE, nullptr));
    WebKitSettings* web_settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_javascript(web_settings, settings.javascript);
#ifdef NDEBUG
    webkit_settings_set_enable_developer_extras(web_settings, FALSE);
#else
    webkit_settings_set_enable_developer_extras(web_settings, TRUE);
#endif
    return view;
}

} // namespace

std::expected<void, std::string> make_window(WindowMaker& maker, const WindowSettings& settings)
{
    if (settings.label.empty())
        return std::unexpected("a window needs a label");
    if (maker.core->windows.contains(settings.label))
        return std::unexpected("a window with the label `" + settings.label + "` already exists");

    // Heap-owned, so the address used as signal data stays fixed when ownership moves into the
    // core's table.
    auto owned = std::make_unique<ShellWindow>();
    auto* w = owned.get();
    w->core = maker.core;
    w->state_store = maker.state_store;
    w->descriptor_route = maker.descriptor_route;
    w->label = settings.label;
    w->settings = settings;
    w->window = new_toplevel(maker, settings);
    // Placement happens before the view exists; the maximised answer is applied only after the
    // window is in the table and its page is loading.
    bool maximized = place(*w);
    w->view = new_web_view(maker, settings);
    gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));

    g_signal_connect(w->window, "delete-event", G_CALLBACK(&on_delete_event), w);
    g_signal_connect(w->window, "destroy", G_CALLBACK(&on_destroy), w);
    g_signal_connect(w->window, "configure-event", G_CALLBACK(&on_configure_event), w);
    g_signal_connect(w->window, "window-state-event", G_CALLBACK(&on_window_state_event), w);
    attach_page_policy(*w);
    attach_page_life(*w);
    attach_descriptor_route(*w);
    attach_file_drops(*w);

    // The window is in the core's table before its page starts loading, so anything the load
    // triggers can find it by label.
    add_window(*maker.core, std::move(owned));

    webkit_web_view_load_uri(w->view, application_page_uri(settings.page).c_str());
    if (maximized)
        gtk_window_maximize(w->window);
    if (settings.fullscreen)
        gtk_window_fullscreen(w->window);
    if (settings.visible) {
        // The launch notice is tied to the window before it is shown, and the window is presented
        // only when that answer says so.
        bool present = launch_notice_to_new_window(*maker.core, w->window);
        gtk_widget_show_all(GTK_WIDGET(w->window));
        if (present)
            gtk_window_present(w->window);
    } else {
        // A hidden window still has its view shown, so a later show of the window alone reveals
        // the page.
        gtk_widget_show(GTK_WIDGET(w->view));
    }
    return {};
}

void unminimize_window(ShellCore& core, std::string_view label)
{
    auto* w = find_window(core, label);
    if (!w)
        return;
    // Noted only while iconified, so focus_window can act before the window manager confirms the
    // restore.
    if (w->iconified)
        w->restore_asked = true;
    gtk_window_deiconify(w->window);
}

void focus_window(ShellCore& core, std::string_view label)
{
    auto* w = find_window(core, label);
    // Still minimised as far as GTK knows, until the window manager's answer to an unminimise
    // arrives; the focus that follows the unminimise must not wait for it.
    if (!w || !gtk_widget_get_visible(GTK_WIDGET(w->window)) || (w->iconified && !w->restore_asked))
        return;
    // The timestamp comes from the launch notice, so the window manager can let the window come
    // forward.
    gtk_window_present_with_time(w->window, launch_notice_to_shown_window(core, w->window));
}

void destroy_window(ShellCore& core, std::string_view label)
{
    // The destroying flag makes repeated calls, and the delete handler, skip a window that is
    // already going.
    if (auto* w = find_window(core, label); w && !w->destroying) {
        w->destroying = true;
        gtk_widget_destroy(GTK_WIDGET(w->window));
    }
}

void disconnect_windows(ShellCore& core)
{
    // The handlers connected to each toplevel with its ShellWindow as data are removed, so a later
    // teardown of the widgets does not call back into the core.
    for (auto& [label, window] : core.windows)
        g_signal_handlers_disconnect_by_data(window->window, window.get());
}

} // namespace kelvoran
