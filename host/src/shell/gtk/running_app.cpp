// The App interface of the running application: a request from any thread is carried out on the
// event-loop thread, at once when issued there, otherwise in the order one thread issued them.

#include "shell/gtk/application.h"

#include "shell/common/page_interface.h"
#include "shell/gtk/shell_commands.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>

namespace kelvoran {

namespace {

// Inline on the loop thread, so the work keeps its place among the caller's own loop work; from
// any other thread it is posted and runs later, in the order that thread posted it.
template <typename Work>
void run_or_post(MainQueue& queue, Work&& work)
{
    if (queue.on_loop_thread())
        work();
    else
        queue.post(std::forward<Work>(work));
}

} // namespace

RunningApp::RunningApp(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl))
{
    // Impl keeps a pointer back to the RunningApp that owns it.
    impl_->self = this;
}

RunningApp::~RunningApp()
{
    impl_->shutdown();
}

Host& RunningApp::host()
{
    // With no host registered the process aborts rather than hand back a reference to nothing.
    if (!impl_->parts.host) {
        std::fputs("no host object is registered with the application\n", stderr);
        std::abort();
    }
    return *impl_->parts.host;
}

bool RunningApp::has_window(std::string_view label)
{
    auto* impl = impl_.get();
    // call waits for the loop thread's answer; the second argument, false, is what comes back when
    // the loop can no longer run the work. The label is copied because the string_view may not
    // live until then.
    return impl->core.queue->call<bool>(
        [impl, label = std::string(label)] { return find_window(impl->core, label) != nullptr; }, false);
}

std::expected<void, std::string> RunningApp::make_window(const WindowSettings& settings)
{
    auto* impl = impl_.get();
    using Result = std::expected<void, std::string>;
    return impl->core.queue->call<Result>([impl, settings] { return impl->make_window_now(settings); },
                                          std::unexpected("the application has ended"));
}

void RunningApp::unminimize(std::string_view label)
{
    auto* core = &impl_->core;
    // Nothing comes back, so from another thread the work is posted and the caller does not wait.
    run_or_post(*core->queue, [core, label = std::string(label)] { unminimize_window(*core, label); });
}

void RunningApp::focus(std::string_view label)
{
    auto* core = &impl_->core;
    run_or_post(*core->queue, [core, label = std::string(label)] { focus_window(*core, label); });
}

void RunningApp::destroy(std::string_view label)
{
    auto* core = &impl_->core;
    run_or_post(*core->queue, [core, label = std::string(label)] { destroy_window(*core, label); });
}

std::expected<void, std::string> RunningApp::emit(std::string_view label, std::string_view event,
                                                  std::string_view json_payload)
{
    // The script is built on the calling thread, so a bad event or payload fails before the loop
    // is involved.
    auto script = event_dispatch_script(event, json_payload);
    if (!script)
        return std::unexpected(script.error());
    auto* core = &impl_->core;
    using Result = std::expected<void, std::string>;
    return core->queue->call<Result>(
        [core, label = std::string(label), event = std::string(event), script = std::move(*script)] {
            return emit_to_page(*core, label, event, script);
        },
        std::unexpected("the application has ended"));
}

std::optional<std::filesystem::path> RunningApp::show_file_dialog(const FileDialogRequest& request)
{
    // Without a dialogs part there is no path to answer.
    if (!impl_->parts.dialogs)
        return std::nullopt;
    return ask_file_dialog(impl_->core, impl_->dialogs, request);
}

std::optional<std::filesystem::path> RunningApp::documents_dir()
{
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    // An unset or empty documents folder gives no path rather than an empty one.
    if (!folder || !*folder)
        return std::nullopt;
    return std::filesystem::path(folder);
}

void RunningApp::spawn(std::function<void()> task)
{
    impl_->tasks->spawn(std::move(task));
}

} // namespace kelvoran
