#pragma once

// The running application of the GTK shell: the GtkApplication, and each part of the shell wired
// to the few others it needs around the shared core. `start` runs in this process's own launch
// (the web context, the configured windows, then the setup steps); `shutdown` answers what is
// still waiting when the loop ends.

#include "shell/builder.h"
#include "shell/common/in_order.h"
#include "shell/common/task_runtime.h"
#include "shell/gtk/app_origin.h"
#include "shell/gtk/automation.h"
#include "shell/gtk/command_channel.h"
#include "shell/gtk/descriptor_route.h"
#include "shell/gtk/file_dialog.h"
#include "shell/gtk/shell_core.h"
#include "shell/gtk/web_context.h"
#include "shell/gtk/window.h"
#include "shell/gtk/window_state_store.h"
#include "shell/running_app.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _GApplication GApplication;
typedef struct _GtkApplication GtkApplication;
typedef struct _GdkPixbuf GdkPixbuf;

namespace kelvoran {

// What the builder collected for the application.
struct AppBuilder::Parts {
    bool single_instance = false;
    bool name_held_elsewhere = false;
    SecondInstanceHandler second_instance;
    bool dialogs = false;
    std::optional<WindowStateSettings> window_state;
    std::shared_ptr<Host> host;
    bool host_registered_twice = false;
    CommandHandler command_handler;
    std::vector<WindowEventHandler> window_event_handlers;
    std::vector<SetupStep> setup_steps;
};

struct RunningApp::Impl {
    // `window_state_file` unset: no persistence.
    Impl(AppContext context, AppBuilder::Parts parts, int argc, char** argv,
         std::optional<std::filesystem::path> window_state_file);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void start();
    void shutdown();
    std::expected<void, std::string> make_window_now(const WindowSettings& settings);

    RunningApp* self = nullptr;
    AppContext context;
    AppBuilder::Parts parts;
    std::vector<std::string> arguments;
    std::vector<char*> argv; // into `arguments`, for GApplication
    GtkApplication* gtk_app = nullptr;
    bool started = false;

    // Reset first when the application goes, so running tasks still find everything below.
    std::unique_ptr<TaskRuntime> tasks = std::make_unique<TaskRuntime>();
    ShellCore core;
    std::optional<WindowStateStore> window_state;
    AppOrigin origin;
    CommandChannel channel;
    DescriptorRoute descriptor_route;
    Automation automation;
    WebContext web;
    GdkPixbuf* icon = nullptr;
    WindowMaker window_maker;
    OpenDialogs dialogs;
    // Later launches waiting for their turn to be routed; shared with their waits, which may
    // outlast the application.
    std::shared_ptr<InOrder> launch_order = std::make_shared<InOrder>();
};

// A later launch that `received_by` took over the session bus (or null): routed on the loop once
// the launching process has ended (launch_end.h), in the order the launches came.
void deliver_launch_after_reply(RunningApp& app, LaterLaunch launch, GApplication* received_by);

} // namespace kelvoran
