/* The yardstick of the second-launch benchmark: an application with a command line of its own
 * (G_APPLICATION_HANDLES_COMMAND_LINE, the flags of the program) and nothing else. Built with
 * BARE_FORWARDER_GIO_ONLY it is a plain GApplication that links GIO alone, as the program's
 * launcher does; otherwise a GtkApplication. The first
 * launch stays running without a window; every later launch hands its arguments and working
 * directory over the session bus and ends with the status 0 that the first one answers. With
 * BARE_FORWARDER_LOG naming a file, the first launch writes "started" once it runs and
 * "second-launch-routed" for each launch it receives, each with "<monotonic µs> <wall-clock µs>".
 * Built with BARE_FORWARDER_WITH_WEBKIT it also loads WebKit's libraries, as the program must:
 * that variant tells how much of a second launch is loading them. */
#include "bare_mark.h"

#ifdef BARE_FORWARDER_GIO_ONLY
#include <gio/gio.h>
#else
#include <gtk/gtk.h>
#endif
#ifdef BARE_FORWARDER_WITH_WEBKIT
#include <webkit2/webkit2.h>
#endif

static const char log_variable[] = "BARE_FORWARDER_LOG";

static int on_command_line(GApplication *app, GApplicationCommandLine *command_line, gpointer data)
{
    gboolean *started = data;
    if (!*started) {
        *started = TRUE;
        g_application_hold(app);
        bare_mark(log_variable, "started");
        return 0;
    }
    /* What a real program routes: the arguments and the launch's working directory. */
    int count = 0;
    gchar **arguments = g_application_command_line_get_arguments(command_line, &count);
    const gchar *cwd = g_application_command_line_get_cwd(command_line);
    (void)cwd;
    g_strfreev(arguments);
    bare_mark(log_variable, "second-launch-routed");
    return 0;
}

int main(int argc, char **argv)
{
    gboolean started = FALSE;
#ifdef BARE_FORWARDER_WITH_WEBKIT
    if (argc < 0) /* never: only a use, so that the library stays linked */
        return (int)webkit_get_major_version();
#endif
#ifdef BARE_FORWARDER_GIO_ONLY
    GApplication *app = g_application_new("org.kelvoran.BareForwarder", G_APPLICATION_HANDLES_COMMAND_LINE);
#else
    GtkApplication *app = gtk_application_new("org.kelvoran.BareForwarder", G_APPLICATION_HANDLES_COMMAND_LINE);
#endif
    g_signal_connect(app, "command-line", G_CALLBACK(on_command_line), &started);
    int status = g_application_run(G_APPLICATION(app), argc, argv);
    g_object_unref(app);
    return status;
}
