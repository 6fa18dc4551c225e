#pragma once

// The running application as host code sees it: windows by label, events, dialogs, the task
// runtime and the one registered Host. The GTK shell (gtk/) implements it; tests use a fake.

#include "lib/window_settings.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran {

class Host;

// What a file dialog should show, prepared by the dialog provider.
struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    std::string title;
    std::string filter_name;
    std::vector<std::string> filter_extensions; // without dots, e.g. "hwp"
    std::optional<std::filesystem::path> start_folder;
    std::optional<std::string> owner_label; // modal to this window when it is open
    std::string suggested_name;             // save dialogs only
};

class App {
public:
    virtual ~App() = default;

    virtual Host& host() = 0;

    // Window requests may come from any thread; the shell carries them out on its event-loop
    // thread in the order one thread issued them, at once when issued on that thread.
    virtual bool has_window(std::string_view label) = 0;
    virtual std::expected<void, std::string> make_window(const WindowSettings& settings) = 0;
    virtual void unminimize(std::string_view label) = 0;
    virtual void focus(std::string_view label) = 0;
    virtual void destroy(std::string_view label) = 0;

    // Sends a named event with a JSON payload to the page of the one window with `label`.
    virtual std::expected<void, std::string> emit(std::string_view label, std::string_view event,
                                                  std::string_view json_payload) = 0;

    // Shows a native file dialog and blocks the calling (worker) thread until the user decides.
    virtual std::optional<std::filesystem::path> show_file_dialog(const FileDialogRequest& request) = 0;
    // The user's Documents folder, when the system can tell.
    virtual std::optional<std::filesystem::path> documents_dir() = 0;

    // Runs `task` on a worker thread of the task runtime, off the event-loop thread.
    virtual void spawn(std::function<void()> task) = 0;
};

} // namespace kelvoran
