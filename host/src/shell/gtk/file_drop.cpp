#include "shell/gtk/file_drop.h"

#include <gtk/gtk.h>

namespace kelvoran {

namespace {

GdkAtom uri_list_atom()
{
    return gdk_atom_intern_static_string("text/uri-list");
}

bool has_uri_list(GdkDragContext* context)
{
    for (GList* item = gdk_drag_context_list_targets(context); item; item = item->next) {
        if (GDK_POINTER_TO_ATOM(item->data) == uri_list_atom())
            return true;
    }
    return false;
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, ShellWindow* w)
{
    if (!has_uri_list(context))
        return FALSE;
    g_signal_stop_emission_by_name(widget, "drag-motion");
    gdk_drag_status(context, w->settings.file_drop ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0), time);
    return TRUE;
}

void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, ShellWindow*)
{
    if (has_uri_list(context))
        g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, ShellWindow* w)
{
    if (!has_uri_list(context))
        return FALSE;
    g_signal_stop_emission_by_name(widget, "drag-drop");
    if (!w->settings.file_drop) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        return TRUE;
    }
    w->drop_pending = true;
    gtk_drag_get_data(widget, context, uri_list_atom(), time);
    return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                           guint time, ShellWindow* w)
{
    if (!w->drop_pending)
        return;
    w->drop_pending = false;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    WindowEvent event;
    event.kind = WindowEvent::Kind::FilesDropped;
    if (gchar** uris = gtk_selection_data_get_uris(data)) {
        for (gchar** uri = uris; *uri; ++uri) {
            if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
                event.paths.emplace_back(path);
                g_free(path);
            }
        }
        g_strfreev(uris);
    }
    gtk_drag_finish(context, !event.paths.empty(), FALSE, time);
    if (!event.paths.empty()) {
        std::string label = w->label;
        w->core->window_event(label, event);
    }
}

} // namespace

void attach_file_drops(ShellWindow& window)
{
    g_signal_connect(window.view, "drag-motion", G_CALLBACK(&on_drag_motion), &window);
    g_signal_connect(window.view, "drag-leave", G_CALLBACK(&on_drag_leave), &window);
    g_signal_connect(window.view, "drag-drop", G_CALLBACK(&on_drag_drop), &window);
    g_signal_connect(window.view, "drag-data-received", G_CALLBACK(&on_drag_data_received), &window);
}

} // namespace kelvoran
