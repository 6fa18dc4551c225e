/*
 * Decodes the embedded PNG bytes into a pixbuf for the windows' icon, returning a reference the
 * caller owns, or null with a logged warning when nothing could be decoded.
 */
#include "shell/gtk/window_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace kelvoran {

GdkPixbuf* load_window_icon(std::span<const unsigned char> png)
{
    if (png.empty())
        return nullptr;
    GdkPixbuf* icon = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* error = nullptr;
    bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error);
    // Closed also after a failed write, which lets go of what the loader holds.
    bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
    if (written && closed) {
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
            icon = GDK_PIXBUF(g_object_ref(pixbuf));
    }
    if (!icon) {
        g_log("kelvoran", G_LOG_LEVEL_WARNING, "the window icon could not be loaded (%s); windows show the system's",
              error ? error->message : "no image in it");
    }
    g_clear_error(&error);
    g_object_unref(loader);
    return icon;
}

} // namespace kelvoran
