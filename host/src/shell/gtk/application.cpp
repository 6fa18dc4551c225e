/*
 * Builds and runs the GTK shell's application. AppBuilder::build checks what the builder
 * collected, opens the display, creates the Impl and the GtkApplication, and connects the
 * command-line signal. run_event_loop then runs GApplication and calls shutdown once it returns.
 * The first command-line signal in this process starts the application; each later one becomes a
 * launch, routed on the loop in arrival order once its launching process has ended. The Impl's
 * members hold pointers into one another, so the constructor wires them after all of them exist,
 * and the destructor stops the task runtime before anything else is released.
 */
#include "shell/gtk/application.h"

#include "shell/glib/command_line.h"
#include "shell/gtk/launch_end.h"
#include "shell/gtk/launch_notice.h"
#include "shell/gtk/milestones.h"
#include "shell/gtk/window_icon.h"
#include "shell/shell_entry.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace kelvoran {

RunningApp::Impl::Impl(AppContext app_context, AppBuilder::Parts built, int argc, char** given_argv,
                       std::optional<std::filesystem::path> window_state_file)
    : context(std::move(app_context))
    , parts(std::move(built))
{
    // The strings are owned here so that the argv handed to GApplication stays valid for the whole
    // run.
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back(given_argv[i]);
    // Pointers are taken only after every argument is stored, because a further emplace_back could
    // reallocate and move the strings' data.
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    // GApplication expects argv to end in a null entry; that entry is not counted in
    // `arguments.size()`.
    argv.push_back(nullptr);

    // Created in the constructor, so the thread that builds the application becomes the queue's
    // event-loop thread.
    core.queue = MainQueue::create();
    // Every registered handler sees each event, in registration order; `self` is read at each
    // call, not when this is built.
    core.window_event = [this](std::string_view label, WindowEvent& event) {
        for (auto& handler : parts.window_event_handlers)
            handler(*self, label, event);
    };
    // `tasks` is declared before `window_state`, so it already exists here.
    if (window_state_file)
        window_state.emplace(*window_state_file, *tasks);
    origin = {.context = &context, .queue = core.queue, .tasks = tasks.get()};
    channel.core = &core;
    channel.permissions = &context.permissions;
    // Answers false when no command handler was configured, which leaves the request to the
    // channel's not-found reply.
    channel.handler = [this](CommandRequest& request) {
        return parts.command_handler && parts.command_handler(*self, request);
    };
    descriptor_route = {.channel = &channel, .tasks = tasks.get(), .host = parts.host.get()};
    automation = {.context = &context, .core = &core};
}

RunningApp::Impl::~Impl()
{
    tasks.reset();
    disconnect_windows(core);
    if (icon)
        g_object_unref(icon);
    release_web_context(web);
    if (gtk_app)
        g_object_unref(gtk_app);
}

// `started` is set first, so setup steps and anything else run from here may already make windows.
void RunningApp::Impl::start()
{
    started = true;
    mark_milestone("started");
    // Read here, not when the application is built: a launch that only hands its paths to the
    // running instance never needs the stored geometry.
    if (window_state)
        window_state->load();
    web = make_web_context(context, origin, channel);
    bool automated = allow_automation(web.context, automation);
    icon = load_window_icon(context.window_icon);
    window_maker = {.core = &core,
                    .application = gtk_app,
                    .web = web,
                    .icon = icon,
                    .automation = automated,
                    .state_store = window_state ? &*window_state : nullptr,
                    .descriptor_route = &descriptor_route};
    for (const auto& settings : context.windows)
        (void)make_window_now(settings); // a window that cannot be made is simply absent
    mark_milestone("windows-shown");
    // Each step runs once, after the configured windows exist; clearing the list releases whatever
    // the steps captured.
    for (auto& step : parts.setup_steps)
        step(*self);
    parts.setup_steps.clear();
}

std::expected<void, std::string> RunningApp::Impl::make_window_now(const WindowSettings& settings)
{
    // `window_maker` is only filled in by start, so a window requested before that is refused
    // instead.
    if (!started)
        return std::unexpected("the application is not running yet");
    return kelvoran::make_window(window_maker, settings); // not RunningApp::make_window
}

void RunningApp::Impl::shutdown()
{
    // Closing first drops work still queued, so a thread waiting in MainQueue::call gets its
    // fallback instead of waiting for work that will not run.
    core.queue->close();
    answer_open_dialogs(dialogs);
    if (window_state && window_state->write_due())
        window_state->flush();
}

namespace {

int on_command_line(GApplication* application, GApplicationCommandLine* command_line, RunningApp::Impl* impl)
{
    // Returns 0 as the command line's exit status in both branches.
    if (!impl->started) {
        impl->start(); // this process's own launch
        return 0;
    }
    deliver_launch_after_reply(*impl->self, launch_command_line(command_line), application);
    return 0;
}

// Why no display could be opened, naming the displays the environment gave.
std::string display_failure()
{
    // With WAYLAND_DISPLAY="wayland-0" and DISPLAY=":0" the message reads
    // (WAYLAND_DISPLAY="wayland-0", DISPLAY=":0"); a variable that is set but empty is treated as
    // unset.
    std::string named;
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* name = g_getenv(variable);
        if (!name || !*name)
            continue;
        named += named.empty() ? "" : ", ";
        named += std::string(variable) + "=\"" + name + "\"";
    }
    if (named.empty())
        return "no display to open: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return "the display could not be opened (" + named + ")";
}

std::function<void()> route_launch(RunningApp::Impl* impl, LaterLaunch launch)
{
    // The launch's arguments are moved into the handler, so the returned function is meant to run
    // once; the notice brackets the optional handler's call.
    return [impl, launch = std::move(launch)]() mutable {
        begin_launch_notice(impl->core, launch);
        if (impl->parts.second_instance)
            impl->parts.second_instance(*impl->self, std::move(launch.arguments), launch.working_dir);
        end_launch_notice(impl->core);
        mark_milestone("second-launch-routed");
    };
}

} // namespace

void deliver_launch_after_reply(RunningApp& app, LaterLaunch launch, GApplication* received_by)
{
    auto* impl = &app.impl();
    // Each launch is routed once its own wait is over, and still in the order the launches came.
    auto order = impl->launch_order;
    auto queue = impl->core.queue;
    int launcher_pid = launch.launcher_pid;
    auto ticket = order->arrive(route_launch(impl, std::move(launch)));
    // `order` and `queue` are captured as shares, so the release can still run after the
    // application is gone; anything it posts then is dropped by the closed queue.
    auto release = [order, queue, ticket] {
        for (auto& route : order->ready(ticket))
            queue->post(std::move(route)); // dropped when the loop has ended meanwhile
    };
    // Null for deliver_second_instance, where no GApplication received the launch.
    GDBusConnection* bus = received_by ? g_application_get_dbus_connection(received_by) : nullptr;
    // The extra reference keeps the bus connection alive as long as the wait holds it; the deleter
    // skips the null case.
    std::shared_ptr<GDBusConnection> held(bus ? G_DBUS_CONNECTION(g_object_ref(bus)) : nullptr,
                                          [](GDBusConnection* b) { if (b) g_object_unref(b); });
    // GIO queues the launch's status once the command-line handler has returned: after this.
    queue->post([launcher_pid, held, release] { when_launch_ended(launcher_pid, held.get(), release); });
}

void deliver_second_instance(RunningApp& app, LaterLaunch launch)
{
    // Goes through the same ordered wait as a launch received over the bus, only without a bus
    // connection.
    deliver_launch_after_reply(app, std::move(launch), nullptr);
}

void connect_later_launches(ShellLaunch& launch, RunningApp* app)
{
    // The application travels as an untyped sink, and the callback casts it back; with no
    // application, later launches stay unconnected.
    launch.sink = app;
    launch.later_launch = nullptr;
    if (app)
        launch.later_launch = [](void* sink, GApplication* application, GApplicationCommandLine* command_line) {
            deliver_launch_after_reply(*static_cast<RunningApp*>(sink), launch_command_line(command_line),
                                       application);
        };
}

std::expected<std::unique_ptr<RunningApp>, std::string> AppBuilder::build(AppContext context, int argc, char** argv)
{
    // Checked before anything is opened, so a misconfigured builder fails without touching GTK.
    if (parts_->host_registered_twice)
        return std::unexpected(std::string("a host object was registered twice"));
    const std::string identifier = context.identity.identifier;
    if (!g_application_id_is_valid(identifier.c_str()))
        return std::unexpected("the application identifier `" + identifier + "` is not valid");
    // Here rather than in the application's own start, where GTK would end the process itself
    // when there is no display, before start-up could say why.
    if (!gtk_init_check(nullptr, nullptr))
        return std::unexpected(display_failure());

    std::optional<std::filesystem::path> window_state_file;
    if (const auto& settings = parts_->window_state) {
        // The settings' own folder wins; otherwise the user data folder. If neither is available,
        // the application runs without window persistence.
        auto folder = settings->folder ? settings->folder : app_data_dir(identifier);
        if (folder)
            window_state_file = *folder / settings->file_name;
    }
    // The parts are moved into the Impl, and the builder's copy is then reset to defaults instead
    // of being left moved-from.
    auto impl = std::make_unique<RunningApp::Impl>(std::move(context), std::move(*parts_), argc, argv,
                                                   std::move(window_state_file));
    *parts_ = Parts{};

    // Without single_instance, each process runs as its own non-unique application instead of
    // forwarding its launch.
    auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                                (impl->parts.single_instance ? 0 : G_APPLICATION_NON_UNIQUE));
    // Whoever holds the name also holds its D-Bus object path: a second application object
    // under the same identifier could not register. This one then goes without an identifier.
    impl->gtk_app = gtk_application_new(impl->parts.name_held_elsewhere ? nullptr : identifier.c_str(), flags);
    if (!impl->gtk_app)
        return std::unexpected("the application `" + identifier + "` could not be created");
    g_signal_connect(impl->gtk_app, "command-line", G_CALLBACK(&on_command_line), impl.get());
    return std::make_unique<RunningApp>(std::move(impl));
}

int run_event_loop(RunningApp& app)
{
    auto& impl = app.impl();
    int status = g_application_run(G_APPLICATION(impl.gtk_app), static_cast<int>(impl.arguments.size()),
                                   impl.argv.data());
    impl.shutdown();
    return status;
}

// For example, a data folder "/home/u/.local/share" and identifier "org.example.App" give
// "/home/u/.local/share/org.example.App"; an empty identifier or no data folder gives nothing.
std::optional<std::filesystem::path> app_data_dir(std::string_view identifier)
{
    const char* base = g_get_user_data_dir();
    if (identifier.empty() || !base || !*base)
        return std::nullopt;
    return std::filesystem::path(base) / std::string(identifier);
}

} // namespace kelvoran
