#pragma once

// A stand-in for the running application in unit tests of the layers above the shell: it keeps
// windows by label, records every request, emitted event and dialog, and answers dialogs from a
// script. Tasks run at once on the calling thread unless `threaded_tasks` is set.

#include "host/host.h"
#include "shell/app.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kelvoran::testing {

struct FakeWindow {
    WindowSettings settings;
    bool minimized = false;
    int focus_count = 0;
};

struct EmittedEvent {
    std::string label;
    std::string event;
    std::string payload;
    friend bool operator==(const EmittedEvent&, const EmittedEvent&) = default;
};

class FakeApp final : public App {
public:
    explicit FakeApp(std::shared_ptr<Host> host);
    ~FakeApp() override; // waits for threaded tasks

    Host& host() override { return *host_; }
    bool has_window(std::string_view label) override;
    std::expected<void, std::string> make_window(const WindowSettings& settings) override;
    void unminimize(std::string_view label) override;
    void focus(std::string_view label) override;
    void destroy(std::string_view label) override;
    std::expected<void, std::string> emit(std::string_view label, std::string_view event,
                                          std::string_view json_payload) override;
    std::optional<std::filesystem::path> show_file_dialog(const FileDialogRequest& request) override;
    std::optional<std::filesystem::path> documents_dir() override { return documents_; }
    void spawn(std::function<void()> task) override;

    // Adds a window as the shell would make it at start ("main").
    void open_window(const std::string& label);
    void join_tasks();
    // Runs the tasks held back by `defer_tasks`, in order, on the calling thread.
    void run_deferred_tasks();

    // Everything below is guarded by `mutex` when tasks run on threads.
    std::mutex mutex;
    std::map<std::string, FakeWindow, std::less<>> windows;
    std::vector<std::string> made;      // labels, in order of making
    std::vector<std::string> destroyed; // labels, in order
    std::vector<std::string> requests;  // "unminimize:<label>", "focus:<label>", in order
    std::vector<EmittedEvent> events;
    std::vector<FileDialogRequest> dialogs;
    std::deque<std::optional<std::filesystem::path>> dialog_answers; // empty: cancel
    std::set<std::string, std::less<>> refuse_make; // labels whose making fails
    bool fail_emit = false;
    bool threaded_tasks = false;
    bool defer_tasks = false; // spawned tasks wait for `run_deferred_tasks` (wins over threaded_tasks)
    std::vector<std::function<void()>> deferred_tasks;
    std::optional<std::filesystem::path> documents_;

private:
    std::shared_ptr<Host> host_;
    std::vector<std::thread> tasks_;
};

// A dialog provider that answers from a script and records what it was asked.
class ScriptedDialogs final : public Dialogs {
public:
    struct Call {
        std::string kind; // "open" or "save"
        std::optional<std::filesystem::path> start_folder;
        std::string suggested_name;
        std::string extension;
        std::string label;
    };

    std::optional<std::filesystem::path> pick_open(const std::optional<std::filesystem::path>& start_folder,
                                                   std::string_view window_label) override;
    std::optional<std::filesystem::path> pick_save(const std::optional<std::filesystem::path>& start_folder,
                                                   std::string_view suggested_name, std::string_view extension,
                                                   std::string_view window_label) override;

    std::mutex mutex;
    std::deque<std::optional<std::filesystem::path>> answers; // empty: cancel
    std::vector<Call> calls;
};

// A clock that answers a settable value.
struct TestClock {
    std::shared_ptr<std::atomic<std::uint64_t>> now = std::make_shared<std::atomic<std::uint64_t>>(1'700'000'000'000);
    Clock clock() const
    {
        return [now = now] { return now->load(); };
    }
};

} // namespace kelvoran::testing
