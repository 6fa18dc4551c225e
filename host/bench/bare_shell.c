/* The yardstick of the start-up benchmark: the least a WebKitGTK program does to show a page and
 * hear from it. One window with one web view; the page (an HTML file and one script) is served
 * from a custom scheme, and the script's one request to a second scheme stands for a page's first
 * command. With BARE_SHELL_LOG naming a file, that request's arrival is written to it as
 * "first-command <monotonic µs> <wall-clock µs>", after the milestones "started" (GTK is up),
 * "windows-shown" and "first-asset-request" (the web process asks for the page). The program
 * runs until it is ended. */
#include "bare_mark.h"

#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char page_html[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>bare</title>"
    "<script type=\"module\" src=\"/app.js\"></script></head><body><div id=\"root\"></div></body></html>";

static const char page_script[] =
    "document.getElementById('root').textContent = 'ready';\n"
    "fetch('bareipc://localhost/ready', {method: 'POST', body: '{}'});\n";

static const char log_variable[] = "BARE_SHELL_LOG";

static void answer(WebKitURISchemeRequest *request, const char *type, const char *body, gboolean cors)
{
    GInputStream *stream = g_memory_input_stream_new_from_data(body, (gssize)strlen(body), NULL);
    WebKitURISchemeResponse *response = webkit_uri_scheme_response_new(stream, (gint64)strlen(body));
    webkit_uri_scheme_response_set_content_type(response, type);
    if (cors) {
        SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", "bare://localhost");
        soup_message_headers_append(headers, "Content-Type", type);
        webkit_uri_scheme_response_set_http_headers(response, headers);
    }
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

static void serve_page(WebKitURISchemeRequest *request, gpointer data)
{
    (void)data;
    static gboolean seen = FALSE;
    bare_mark_once(&seen, log_variable, "first-asset-request");
    const char *path = webkit_uri_scheme_request_get_path(request);
    if (path && strcmp(path, "/app.js") == 0)
        answer(request, "text/javascript", page_script, FALSE);
    else
        answer(request, "text/html", page_html, FALSE);
}

static void serve_command(WebKitURISchemeRequest *request, gpointer data)
{
    (void)data;
    static gboolean seen = FALSE;
    bare_mark_once(&seen, log_variable, "first-command");
    answer(request, "application/json", "null", TRUE);
}

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    bare_mark(log_variable, "started");
    WebKitWebContext *context = webkit_web_context_new();
    WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
    webkit_security_manager_register_uri_scheme_as_secure(security, "bareipc");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bareipc");
    webkit_web_context_register_uri_scheme(context, "bare", serve_page, NULL, NULL);
    webkit_web_context_register_uri_scheme(context, "bareipc", serve_command, NULL, NULL);

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    GtkWidget *view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, NULL));
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
    gtk_widget_show_all(window);
    bare_mark(log_variable, "windows-shown");
    gtk_main();
    g_object_unref(context);
    return 0;
}
