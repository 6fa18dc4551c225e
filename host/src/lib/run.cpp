#include "lib/run.h"

#include "host/system/clock.h"

#include "lifecycle/commands.h"
#include "lifecycle/routing.h"
#include "lifecycle/window_events.h"
#include "shell/running_app.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>

namespace kelvoran {

namespace {

[[noreturn]] void fatal(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

std::uint64_t now_ms()
{
    return system::wall_clock_ms();
}

std::filesystem::path current_dir_or_dot()
{
    std::error_code error;
    auto dir = std::filesystem::current_path(error);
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
    const std::string identifier = launch.context.identity.identifier;

    // The launcher owns the application name; later launches reach on_second_instance through it.
    AppBuilder builder;
    builder.single_instance_held_elsewhere(on_second_instance).native_dialogs().window_state(WindowStateSettings{});
    register_host(builder, host);
    builder.setup([dialogs, identifier, arguments](App& app) mutable {
        setup(std::move(dialogs), app, identifier, arguments);
    });

    auto app = builder.build(std::move(launch.context), launch.argc, launch.argv);
    if (!app)
        fatal("퀘도란 앱을 만들지 못했어요: " + app.error());
    RunningApp* running = app->get();
    launch.later_launch = [running](LaterLaunch later) { deliver_second_instance(*running, std::move(later)); };
    int status = run_event_loop(*running);
    launch.later_launch = nullptr;
    return status;
}

} // namespace kelvoran

extern "C" __attribute__((visibility("default"))) int kelvoran_shell_main(kelvoran::ShellLaunch* launch)
{
    return kelvoran::run(*launch);
}
