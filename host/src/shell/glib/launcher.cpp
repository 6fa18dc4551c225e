#include "shell/launcher.h"

#include "shell/glib/command_line.h"
#include "shell/shell_entry.h"

#include <dlfcn.h>
#include <gio/gio.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace kelvoran {

namespace {

constexpr const char* kFatalPrefix = "퀘도란 앱을 만들지 못했어요: ";

int report_fatal(const std::string& reason)
{
    std::fprintf(stderr, "%s%s\n", kFatalPrefix, reason.c_str());
    std::fflush(stderr);
    return 1;
}

struct Launcher {
    ShellLaunch shell;
    bool started = false;
};

std::expected<ShellEntry, std::string> load_shell()
{
    auto path = shell_module_path();
    if (!path)
        return std::unexpected(path.error());
    // Never unloaded: the module's code runs until the process ends. Bound lazily, as the
    // dynamic loader binds a program at exec: binding every symbol of the module's libraries
    // that are not bound at load anyway would only delay the first window.
    void* module = dlopen(path->c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        return std::unexpected("the shell module " + path->string() + " could not be loaded: " +
                               (why ? why : "unknown error"));
    }
    auto entry = reinterpret_cast<ShellEntry>(dlsym(module, kShellEntrySymbol));
    if (!entry)
        return std::unexpected("the shell module " + path->string() + " has no entry " + kShellEntrySymbol);
    return entry;
}

int on_command_line(GApplication*, GApplicationCommandLine* command_line, Launcher* launcher)
{
    if (!launcher->started) {
        // This process's own launch: the shell runs the application from here until it ends,
        // iterating this same main context, so later launches still arrive below.
        launcher->started = true;
        auto entry = load_shell();
        if (!entry)
            return report_fatal(entry.error());
        return (*entry)(&launcher->shell);
    }
    if (!launcher->shell.later_launch)
        return 0;
    launcher->shell.later_launch(launch_command_line(command_line));
    return 0;
}

} // namespace

// The launcher's application: a plain GApplication that also sends, with a later launch's command
// line, the launch's startup-notification id and activation token, as the toolkit's application
// class would, so that the running instance can complete the launch feedback and bring a window
// forward for it.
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
std::expected<GApplication*, std::string> register_application(const std::string& identifier)
{
    for (int attempt = 1;; ++attempt) {
        auto* application = G_APPLICATION(g_object_new(launcher_application_get_type(), "application-id",
                                                       identifier.c_str(), "flags",
                                                       G_APPLICATION_HANDLES_COMMAND_LINE, nullptr));
        GError* error = nullptr;
        if (g_application_register(application, nullptr, &error))
            return application;
        g_object_unref(application);
        bool again = instance_went_away(error) && attempt < kRegisterAttempts;
        std::string reason = std::string("the application name could not be registered: ") + error->message;
        g_error_free(error);
        if (!again)
            return std::unexpected(reason);
        g_usleep(kRegisterRetryMicroseconds);
    }
}

} // namespace

std::expected<std::filesystem::path, std::string> shell_module_path()
{
    gchar* executable = g_file_read_link("/proc/self/exe", nullptr);
    if (!executable)
        return std::unexpected(std::string("the program's own path could not be read"));
    std::filesystem::path path(executable);
    g_free(executable);
    return path.parent_path() / kShellModuleFile;
}

int launch(int argc, char** argv, AppContext context)
{
    const std::string identifier = context.identity.identifier;
    if (!g_application_id_is_valid(identifier.c_str()))
        return report_fatal("the application identifier `" + identifier + "` is not valid");

    auto launcher = std::make_unique<Launcher>();
    launcher->shell.argc = argc;
    launcher->shell.argv = argv;
    launcher->shell.context = std::move(context);

    auto registered = register_application(identifier);
    if (!registered)
        return report_fatal(registered.error());
    GApplication* application = *registered;
    g_signal_connect(application, "command-line", G_CALLBACK(&on_command_line), launcher.get());
    int status = g_application_run(application, argc, argv);
    g_object_unref(application);
    return status;
}

} // namespace kelvoran
