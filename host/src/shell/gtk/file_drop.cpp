#include "shell/gtk/file_drop.h"

#include <gtk/gtk.h>

#include <filesystem>
#include <utility>
#include <vector>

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

// Whose a drag is, decided once per drag from what it carries.
enum class DragOwner {
    Undecided, // its list of URIs is asked for
    Host,      // it carries local files: the host gets their paths, the page never sees it
    Page,      // anything else: the page's own, as if the shell were not there
};

struct DragState {
    DragOwner owner = DragOwner::Undecided;
    bool asked = false;         // the URIs were asked for and have not arrived yet
    bool drop_waiting = false;  // dropped before the URIs arrived
    guint drop_time = 0;
    guint motion_time = 0; // of the last motion, to answer it once the URIs are there
    std::vector<std::filesystem::path> paths; // the local files, in drag order
};

constexpr const char* kDragStateKey = "kelvoran-drag-state";

// The state of the drag lives on its context and goes with it.
DragState& state_of(GdkDragContext* context)
{
    auto* state = static_cast<DragState*>(g_object_get_data(G_OBJECT(context), kDragStateKey));
    if (!state) {
        state = new DragState;
        g_object_set_data_full(G_OBJECT(context), kDragStateKey, state,
                               [](gpointer data) { delete static_cast<DragState*>(data); });
    }
    return *state;
}

// A drag the shell leaves alone: one that carries no URIs, or one that started in this program,
// which is a page's own drag (a link, an image, text) whatever it says it carries.
bool is_page_drag(GdkDragContext* context)
{
    if (!has_uri_list(context) || gtk_drag_get_source_widget(context))
        return true;
    return state_of(context).owner == DragOwner::Page;
}

void ask_for_uris(GtkWidget* widget, GdkDragContext* context, guint time)
{
    auto& state = state_of(context);
    if (state.asked)
        return;
    state.asked = true;
    gtk_drag_get_data(widget, context, uri_list_atom(), time);
}

void deliver_drop(ShellWindow* w, GdkDragContext* context, guint time)
{
    auto& state = state_of(context);
    bool accepted = w->settings.file_drop && !state.paths.empty();
    gtk_drag_finish(context, accepted, FALSE, time);
    if (!accepted)
        return;
    WindowEvent event;
    event.kind = WindowEvent::Kind::FilesDropped;
    event.paths = std::exchange(state.paths, {});
    std::string label = w->label;
    w->core->window_event(label, event);
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, ShellWindow* w)
{
    if (is_page_drag(context))
        return FALSE;
    g_signal_stop_emission_by_name(widget, "drag-motion");
    auto& state = state_of(context);
    state.motion_time = time;
    if (state.owner == DragOwner::Undecided) {
        ask_for_uris(widget, context, time);
        gdk_drag_status(context, static_cast<GdkDragAction>(0), time); // nothing to offer yet
        return TRUE;
    }
    gdk_drag_status(context, w->settings.file_drop ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0), time);
    return TRUE;
}

void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, ShellWindow*)
{
    if (!is_page_drag(context))
        g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, ShellWindow* w)
{
    if (is_page_drag(context))
        return FALSE;
    g_signal_stop_emission_by_name(widget, "drag-drop");
    auto& state = state_of(context);
    if (state.owner == DragOwner::Host) {
        deliver_drop(w, context, time);
        return TRUE;
    }
    // Dropped before its URIs arrived: the drop waits for them.
    state.drop_waiting = true;
    state.drop_time = time;
    ask_for_uris(widget, context, time);
    return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                           guint, ShellWindow* w)
{
    if (!has_uri_list(context) || gtk_drag_get_source_widget(context))
        return;
    auto& state = state_of(context);
    if (!state.asked)
        return; // the page's own request
    state.asked = false;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    if (gchar** uris = gtk_selection_data_get_uris(data)) {
        for (gchar** uri = uris; *uri; ++uri) {
            if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
                state.paths.emplace_back(path);
                g_free(path);
            }
        }
        g_strfreev(uris);
    }
    state.owner = state.paths.empty() ? DragOwner::Page : DragOwner::Host;
    if (!state.drop_waiting) {
        // A page's drag is answered by the page at the next motion.
        if (state.owner == DragOwner::Host)
            gdk_drag_status(context, w->settings.file_drop ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0),
                            state.motion_time);
        return;
    }
    if (state.owner == DragOwner::Host)
        deliver_drop(w, context, state.drop_time);
    else
        gtk_drag_finish(context, FALSE, FALSE, state.drop_time); // the page never saw this drag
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
