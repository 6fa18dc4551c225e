/*
 * Implements the test double for App. Every call takes the one public mutex, so tasks on threads
 * and the test can both read and change the public records. Windows live in a map keyed by label:
 * make_window, unminimize, focus and destroy change it and append to the made, requests and
 * destroyed logs, while emit and show_file_dialog append to events and dialogs. spawn sends a task
 * one of three ways: held until run_deferred_tasks, started on its own thread and joined by
 * join_tasks or the destructor, or run inline. Dialog answers are taken front first from a queue.
 */
#include "support/fake_app.h"

namespace kelvoran::testing {

FakeApp::FakeApp(std::shared_ptr<Host> host)
    : host_(std::move(host))
{
}

FakeApp::~FakeApp()
{
    // Joining here keeps a threaded task from outliving the members it locks and records into.
    join_tasks();
}

bool FakeApp::has_window(std::string_view label)
{
    std::lock_guard lock(mutex);
    return windows.find(label) != windows.end();
}

std::expected<void, std::string> FakeApp::make_window(const WindowSettings& settings)
{
    std::lock_guard lock(mutex);
    // The refusal is checked before the duplicate check, so a refused label fails even when no
    // window has it and leaves nothing in windows or made.
    if (refuse_make.contains(settings.label))
        return std::unexpected("the window could not be made");
    if (windows.contains(settings.label))
        return std::unexpected("a window with the label `" + settings.label + "` already exists");
    // Only a successful make is logged in made; the new window starts not minimized with a focus
    // count of zero.
    windows[settings.label] = FakeWindow{settings};
    made.push_back(settings.label);
    return {};
}

void FakeApp::unminimize(std::string_view label)
{
    std::lock_guard lock(mutex);
    // The request is logged even when no window has the label, so tests also see calls aimed at
    // absent windows.
    requests.push_back("unminimize:" + std::string(label));
    if (auto found = windows.find(label); found != windows.end())
        found->second.minimized = false;
}

void FakeApp::focus(std::string_view label)
{
    std::lock_guard lock(mutex);
    requests.push_back("focus:" + std::string(label));
    if (auto found = windows.find(label); found != windows.end())
        ++found->second.focus_count;
}

void FakeApp::destroy(std::string_view label)
{
    std::lock_guard lock(mutex);
    // Logged whatever the label; erasing a label absent from windows changes nothing.
    destroyed.emplace_back(label);
    if (auto found = windows.find(label); found != windows.end())
        windows.erase(found);
}

std::expected<void, std::string> FakeApp::emit(std::string_view label, std::string_view event,
                                               std::string_view json_payload)
{
    std::lock_guard lock(mutex);
    // With fail_emit set, nothing is recorded.
    if (fail_emit)
        return std::unexpected("emit failed");
    events.push_back({std::string(label), std::string(event), std::string(json_payload)});
    return {};
}

std::optional<std::filesystem::path> FakeApp::show_file_dialog(const FileDialogRequest& request)
{
    std::lock_guard lock(mutex);
    dialogs.push_back(request);
    // The request is logged either way; an empty script answers nullopt, the cancel case.
    if (dialog_answers.empty())
        return std::nullopt;
    auto answer = dialog_answers.front();
    dialog_answers.pop_front();
    return answer;
}

void FakeApp::spawn(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex);
        // Deferring is checked first, so it wins over threading; the lock is dropped before an
        // inline task runs, so the task can call back into this object without blocking on the
        // non-recursive mutex.
        if (defer_tasks) {
            deferred_tasks.push_back(std::move(task));
            return;
        }
    }
    if (!threaded_tasks) {
        task();
        return;
    }
    std::lock_guard lock(mutex);
    // Constructing the std::thread in place starts the task at once; its handle waits in tasks_
    // for join_tasks.
    tasks_.emplace_back(std::move(task));
}

void FakeApp::open_window(const std::string& label)
{
    std::lock_guard lock(mutex);
    WindowSettings settings;
    settings.label = label;
    // Unlike make_window, this overwrites any window with the label and logs nothing in made, so
    // setup is not mistaken for a request.
    windows[label] = FakeWindow{settings};
}

void FakeApp::run_deferred_tasks()
{
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(mutex);
        // Swapping under the lock and running outside it lets a task spawn more deferred tasks;
        // those land in the emptied list and wait for the next call.
        tasks.swap(deferred_tasks);
    }
    for (auto& task : tasks)
        task();
}

void FakeApp::join_tasks()
{
    std::vector<std::thread> tasks;
    {
        std::lock_guard lock(mutex);
        // Threads are joined outside the lock, because a running task may still need the mutex to
        // finish.
        tasks.swap(tasks_);
    }
    for (auto& task : tasks)
        task.join();
}

std::optional<std::filesystem::path> ScriptedDialogs::pick_open(const std::optional<std::filesystem::path>& start_folder,
                                                                std::string_view window_label)
{
    std::lock_guard lock(mutex);
    // An open call records no name or extension, so those fields stay empty.
    calls.push_back({"open", start_folder, "", "", std::string(window_label)});
    if (answers.empty())
        return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<std::filesystem::path> ScriptedDialogs::pick_save(const std::optional<std::filesystem::path>& start_folder,
                                                                std::string_view suggested_name,
                                                                std::string_view extension,
                                                                std::string_view window_label)
{
    std::lock_guard lock(mutex);
    calls.push_back({"save", start_folder, std::string(suggested_name), std::string(extension),
                     std::string(window_label)});
    if (answers.empty())
        return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
}

} // namespace kelvoran::testing
