// The launcher is all a later launch runs, so it is held to what a plain GIO program does: it
// uses nothing of the C++ runtime (no standard-library strings or containers, no exceptions), the
// executable therefore loads no libstdc++, and the application context is built by the module in
// the first instance only. Text is GLib's.

#include "shell/launcher.h"

#include "lib/identity.h"
#include "shell/glib/launch_platform_data.h"
#include "shell/shell_entry.h"

#include <dlfcn.h>
#include <gio/gio.h>

#include <cstdio>
#include <unistd.h>

namespace kelvoran {

namespace {

constexpr const char kFatalPrefix[] = "퀘도란 앱을 만들지 못했어요: ";

int report_fatal(const char* reason)
{
    std::fprintf(stderr, "%s%s\n", kFatalPrefix, reason);
    std::fflush(stderr);
    return 1;
}

struct Launcher {
    ShellLaunch shell;
    bool started = false;
};

// Where the shell module is: beside the running executable. Null when the program's own path
// cannot be read.
gchar* shell_module_path()
{
    gchar* executable = g_file_read_link("/proc/self/exe", nullptr);
    if (!executable)
        return nullptr;
    gchar* folder = g_path_get_dirname(executable);
    gchar* path = g_build_filename(folder, kShellModuleFile, nullptr);
    g_free(folder);
    g_free(executable);
    return path;
}

// The module's entry, or null with `*why` set (the caller frees it).
ShellEntry load_shell(gchar** why)
{
    gchar* path = shell_module_path();
    if (!path) {
        *why = g_strdup("the program's own path could not be read");
        return nullptr;
    }
    // Never unloaded: the module's code runs until the process ends. Bound lazily, as the
    // dynamic loader binds a program at exec: binding every symbol of the module's libraries
    // that are not bound at load anyway would only delay the first window.
    void* module = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
    ShellEntry entry = nullptr;
    if (!module) {
        const char* error = dlerror();
        *why = g_strdup_printf("the shell module %s could not be loaded: %s", path, error ? error : "unknown error");
    } else if (!(entry = reinterpret_cast<ShellEntry>(dlsym(module, kShellEntrySymbol)))) {
        *why = g_strdup_printf("the shell module %s has no entry %s", path, kShellEntrySymbol);
    }
    g_free(path);
    return entry;
}

int on_command_line(GApplication* application, GApplicationCommandLine* command_line, Launcher* launcher)
{
    if (!launcher->started) {
        // This process's own launch: the shell runs the application from here until it ends,
        // iterating this same main context, so later launches still arrive below.
        launcher->started = true;
        gchar* why = nullptr;
        ShellEntry entry = load_shell(&why);
        if (!entry) {
            int status = report_fatal(why);
            g_free(why);
            return status;
        }
        return entry(&launcher->shell);
    }
    if (launcher->shell.later_launch)
        launcher->shell.later_launch(launcher->shell.sink, application, command_line);
    return 0;
}

} // namespace

// The launcher's application: a plain GApplication that also sends, with a later launch's command
// line, the launch's startup-notification id and activation token, as the toolkit's application
// class would, so that the running instance can complete the launch feedback and bring a window
// forward for it, and this process's id.
struct LauncherApplication {
    GApplication parent;
};
struct LauncherApplicationClass {
    GApplicationClass parent_class;
};
G_DEFINE_TYPE(LauncherApplication, launcher_application, G_TYPE_APPLICATION)

namespace {

void add_environment_text(GVariantBuilder* builder, const char* key, const char* variable)
{
    const gchar* value = g_getenv(variable);
    if (value && *value && g_utf8_validate(value, -1, nullptr))
        g_variant_builder_add(builder, "{sv}", key, g_variant_new_string(value));
}

void add_launch_platform_data(GApplication* application, GVariantBuilder* builder)
{
    G_APPLICATION_CLASS(launcher_application_parent_class)->add_platform_data(application, builder);
    add_environment_text(builder, kStartupIdKey, "DESKTOP_STARTUP_ID");
    add_environment_text(builder, kActivationTokenKey, "XDG_ACTIVATION_TOKEN");
    // The running instance routes this launch once this process has ended.
    g_variant_builder_add(builder, "{sv}", kLauncherPidKey, g_variant_new_int32(static_cast<gint32>(getpid())));
}

} // namespace

static void launcher_application_init(LauncherApplication*) {}

static void launcher_application_class_init(LauncherApplicationClass* type)
{
    G_APPLICATION_CLASS(type)->add_platform_data = add_launch_platform_data;
}

namespace {

// A running instance that quits just as this launch asks it for its actions never answers; the
// name is free a moment later. These errors say so, unlike a bus that cannot be reached.
bool instance_went_away(const GError* error)
{
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT);
}

constexpr int kRegisterAttempts = 20;
constexpr unsigned kRegisterRetryMicroseconds = 50'000; // about a second in all

// The application, registered on the session bus: either this process holds the name, or it
// forwards to the instance that does. A launch that meets an instance on its way out tries again
// with a fresh application object (a failed one cannot register twice) until the name is free.
// Null with `*why` set (the caller frees it) when it cannot register.
GApplication* register_application(const char* identifier, gchar** why)
{
    for (int attempt = 1;; ++attempt) {
        auto* application = G_APPLICATION(g_object_new(launcher_application_get_type(), "application-id", identifier,
                                                       "flags", G_APPLICATION_HANDLES_COMMAND_LINE, nullptr));
        GError* error = nullptr;
        if (g_application_register(application, nullptr, &error))
            return application;
        g_object_unref(application);
        bool again = instance_went_away(error) && attempt < kRegisterAttempts;
        if (!again)
            *why = g_strdup_printf("the application name could not be registered: %s", error->message);
        g_error_free(error);
        if (!again)
            return nullptr;
        g_usleep(kRegisterRetryMicroseconds);
    }
}

} // namespace

int launch(int argc, char** argv)
{
    if (!g_application_id_is_valid(kApplicationIdentifier)) {
        gchar* why = g_strdup_printf("the application identifier `%s` is not valid", kApplicationIdentifier);
        int status = report_fatal(why);
        g_free(why);
        return status;
    }
    Launcher launcher;
    launcher.shell.argc = argc;
    launcher.shell.argv = argv;

    gchar* why = nullptr;
    GApplication* application = register_application(kApplicationIdentifier, &why);
    if (!application) {
        int status = report_fatal(why);
        g_free(why);
        return status;
    }
    g_signal_connect(application, "command-line", G_CALLBACK(&on_command_line), &launcher);
    int status = g_application_run(application, argc, argv);
    g_object_unref(application);
    return status;
}

} // namespace kelvoran
