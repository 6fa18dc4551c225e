/*
 * Builds the application context on its own thread with an 8 MiB stack, then assembles the shell
 * application from it, the host, the native dialogs and the host's handlers, and runs the event
 * loop. `run` follows a fixed order: configure the builder and register the setup callback, build
 * the context, build the app, connect later launches to the running app, run the loop, then
 * disconnect them. Any failure before the loop prints its message to stderr and ends the process
 * with exit code 1.
 */
#include "lib/run.h"

#include "host/system/clock.h"
#include "lib/identity.h"

#include "lifecycle/commands.h"
#include "lifecycle/routing.h"
#include "lifecycle/window_events.h"
#include "shell/running_app.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <system_error>

namespace kelvoran {

namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

// std::_Exit runs no destructors, atexit handlers or stdio flushing, so stderr is flushed by hand
// first.
[[noreturn]] void fatal(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// Shared between build_context and the context thread; `context` stays empty unless the thread
// finishes without throwing.
struct ContextJob {
    AssetTable assets;
    std::optional<AppContext> context;
};

void* context_thread_entry(void* data)
{
    auto* job = static_cast<ContextJob*>(data);
    // An exception must not leave a pthread entry function, so every failure ends the process here
    // instead of reaching the joining thread.
    try {
        job->context = context_thread_main(job->assets);
    } catch (const std::exception& error) {
        fatal(std::string("unable to build the application context: ") + error.what());
    } catch (...) {
        fatal("unable to build the application context");
    }
    return nullptr;
}

} // namespace

AppContext context_thread_main(AssetTable assets)
{
    return generated_context(assets);
}

std::expected<AppContext, std::string> build_context(AssetTable assets)
{
    // `job` lives on this stack frame, which is valid for the thread because the join below comes
    // before any return.
    ContextJob job{assets, std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int status = pthread_attr_setstacksize(&attributes, kContextStackBytes);
    pthread_t thread{};
    // If the stack size cannot be set, creation is skipped and that error code is reported
    // instead.
    if (status == 0)
        status = pthread_create(&thread, &attributes, &context_thread_entry, &job);
    // POSIX lets the attributes be destroyed once pthread_create has used them, whether or not it
    // succeeded.
    pthread_attr_destroy(&attributes);
    if (status != 0)
        return std::unexpected("unable to create thread with 8MiB stack: " + std::system_category().message(status));
    pthread_join(thread, nullptr);
    // Safe to dereference: the thread either assigned the context or exited the whole process.
    return std::move(*job.context);
}

std::uint64_t now_ms()
{
    return system::wall_clock_ms();
}

std::filesystem::path current_dir_or_dot()
{
    std::error_code error;
    auto dir = std::filesystem::current_path(error);
    // An empty result is treated like a read failure.
    if (error || dir.empty())
        return ".";
    return dir;
}

AppBuilder& register_host(AppBuilder& builder, std::shared_ptr<Host> host)
{
    return builder.manage(std::move(host)).command_handler(dispatch_command).on_window_event(on_window_event);
}

void setup(std::shared_ptr<NativeDialogs> dialogs, App& app, std::string_view identifier,
           const std::vector<std::string>& arguments)
{
    dialogs->set_app(app);
    if (auto folder = app_data_dir(identifier))
        app.host().set_recent_path(*folder / "recent-documents.json");
    deliver_startup_paths(app, arguments, current_dir_or_dot());
}

int run(ShellLaunch& launch)
{
    auto dialogs = std::make_shared<NativeDialogs>();
    auto host = std::make_shared<Host>(dialogs, now_ms);
    std::vector<std::string> arguments(launch.argv, launch.argv + launch.argc);
    const std::string identifier = kApplicationIdentifier;

    // The launcher owns the application name; later launches reach on_second_instance through it.
    AppBuilder builder;
    builder.single_instance_held_elsewhere(on_second_instance).native_dialogs().window_state(WindowStateSettings{});
    register_host(builder, host);
    // The lambda is mutable so its captured copy of `dialogs` can be moved into setup.
    builder.setup([dialogs, identifier, arguments](App& app) mutable {
        setup(std::move(dialogs), app, identifier, arguments);
    });

    // Built here, in the first instance only: a later launch has forwarded long before.
    auto context = build_context(embedded_assets());
    if (!context)
        fatal(context.error());
    auto app = builder.build(std::move(*context), launch.argc, launch.argv);
    if (!app)
        fatal("퀘도란 앱을 만들지 못했어요: " + app.error());
    RunningApp* running = app->get();
    connect_later_launches(launch, running);
    int status = run_event_loop(*running);
    // Cleared after the loop so no later launch is routed to an application that is no longer
    // running.
    connect_later_launches(launch, nullptr);
    return status;
}

} // namespace kelvoran

// Exported unmangled with default visibility so the launcher can look it up by name in the loaded
// shell module; `launch` must not be null.
extern "C" __attribute__((visibility("default"))) int kelvoran_shell_main(kelvoran::ShellLaunch* launch)
{
    return kelvoran::run(*launch);
}
