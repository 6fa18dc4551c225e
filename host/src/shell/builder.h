#pragma once

// Assembling and running the application. The GTK shell (gtk/) implements this; nothing here
// names GTK.

#include "lib/generated_context.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/later_launch.h"
#include "shell/window_event.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran {

using CommandHandler = std::function<bool(App&, CommandRequest&)>; // false: not handled
using WindowEventHandler = std::function<void(App&, std::string_view label, WindowEvent& event)>;
using SecondInstanceHandler = std::function<void(App&, std::vector<std::string> arguments, std::string working_dir)>;
using SetupStep = std::function<void(App&)>;

struct WindowStateSettings {
    // Beside the recent-documents file; unset: the application-data folder of the identifier
    // (app_data_dir), and no persistence when that cannot be resolved.
    std::optional<std::filesystem::path> folder;
    std::string file_name = ".window-state.json";
};

class RunningApp;

class AppBuilder {
public:
    AppBuilder();
    ~AppBuilder();
    AppBuilder& single_instance(SecondInstanceHandler handler);
    // Another part of this process already owns the application name (the launcher) and hands
    // the command lines of later launches over through `deliver_second_instance`.
    AppBuilder& single_instance_held_elsewhere(SecondInstanceHandler handler);
    AppBuilder& native_dialogs();
    AppBuilder& window_state(WindowStateSettings settings);
    AppBuilder& manage(std::shared_ptr<Host> host);
    AppBuilder& command_handler(CommandHandler handler);
    AppBuilder& on_window_event(WindowEventHandler handler);
    AppBuilder& setup(SetupStep step);

    std::expected<std::unique_ptr<RunningApp>, std::string> build(AppContext context, int argc, char** argv);

    struct Parts;

private:
    std::unique_ptr<Parts> parts_;
};

// Runs the event loop; answers the process exit code when the last window is gone.
int run_event_loop(RunningApp& app);

// A later launch, for the handler given to single_instance_held_elsewhere: runs on the loop once
// the launching process has ended (at most a moment later), in the order the launches came. The
// first window that is made or brought forward meanwhile completes the launch's startup
// notification; when none is, the notification is completed all the same.
void deliver_second_instance(RunningApp& app, LaterLaunch launch);

// The per-user application-data folder joined with the identifier, when the system can tell.
std::optional<std::filesystem::path> app_data_dir(std::string_view identifier);

} // namespace kelvoran
