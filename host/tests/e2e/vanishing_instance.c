/* Stands in for a running instance that is on its way out: it owns the application name given on
 * its command line, prints "owned" once it does, and ends without replying to the first method
 * call it receives, as a program that quits while a new launch asks it something. */
#include <gio/gio.h>
#include <stdio.h>

static void on_method_call(GDBusConnection* connection, const gchar* sender, const gchar* path,
                           const gchar* interface, const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer data)
{
    (void)connection, (void)sender, (void)path, (void)interface, (void)method, (void)parameters;
    (void)invocation, (void)data;
    _exit(0); /* the caller's call is never answered */
}

static const gchar* const kInterfaces =
    "<node><interface name='org.gtk.Actions'><method name='DescribeAll'>"
    "<arg type='a{s(bgav)}' name='list' direction='out'/></method></interface>"
    "<interface name='org.gtk.Application'><method name='CommandLine'>"
    "<arg type='o' direction='in'/><arg type='aay' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='i' direction='out'/></method></interface></node>";

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s <application id> <object path>\n", argv[0]);
        return 2;
    }
    GError* error = NULL;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
    if (!bus) {
        fprintf(stderr, "%s\n", error->message);
        return 1;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaces, NULL);
    static const GDBusInterfaceVTable vtable = {on_method_call, NULL, NULL, {0}};
    for (int i = 0; node->interfaces[i]; ++i)
        g_dbus_connection_register_object(bus, argv[2], node->interfaces[i], &vtable, NULL, NULL, NULL);
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", argv[1], 4u /* do not queue */),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, NULL, &error);
    if (!reply) {
        fprintf(stderr, "%s\n", error->message);
        return 1;
    }
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    if (result != 1) {
        fprintf(stderr, "the name is not ours (%u)\n", result);
        return 1;
    }
    printf("owned\n");
    fflush(stdout);
    g_main_loop_run(g_main_loop_new(NULL, FALSE));
    return 0;
}
