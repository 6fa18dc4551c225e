/*
 * Keeps window geometry by label on the event-loop thread and writes snapshots of it from worker
 * tasks. remember updates the map and starts one 400 ms timer per burst of changes. flush cancels
 * that timer, numbers a copy of the map and hands it to the TaskRuntime, where the shared Writer
 * drops any snapshot older than one already written.
 */
#include "shell/gtk/window_state_store.h"

#include <glib.h>

#include <mutex>

namespace kelvoran {

// Writes snapshots in the order they were taken, skipping any that a newer one has already
// overtaken.
struct WindowStateStore::Writer {
    std::mutex mutex;
    std::uint64_t written = 0;

    void write(std::uint64_t sequence, const std::filesystem::path& file, const WindowStates& states)
    {
        std::lock_guard lock(mutex);
        // Tasks may finish out of order: snapshot 3 arriving after snapshot 4 is skipped, so older
        // geometry never replaces newer.
        if (sequence <= written)
            return;
        written = sequence;
        (void)save_window_states(file, states); // a failed save costs only the restored geometry
    }
};

WindowStateStore::WindowStateStore(std::filesystem::path file, TaskRuntime& tasks)
    : file_(std::move(file))
    , tasks_(tasks)
    , writer_(std::make_shared<Writer>())
{
}

WindowStateStore::~WindowStateStore()
{
    if (timer_)
        g_source_remove(timer_);
}

void WindowStateStore::load()
{
    states_ = load_window_states(file_);
}

std::optional<WindowGeometry> WindowStateStore::stored(std::string_view label) const
{
    auto found = states_.find(label);
    if (found == states_.end())
        return std::nullopt;
    return found->second;
}

void WindowStateStore::remember(const std::string& label, const WindowGeometry& geometry)
{
    auto& stored = states_[label];
    if (stored == geometry)
        return;
    stored = geometry;
    if (timer_ == 0) {
        timer_ = g_timeout_add(
            400,
            [](gpointer data) -> gboolean {
                auto* self = static_cast<WindowStateStore*>(data);
                self->timer_ = 0;
                self->flush();
                return G_SOURCE_REMOVE;
            },
            this);
    }
}

void WindowStateStore::flush()
{
    if (timer_) {
        g_source_remove(timer_);
        timer_ = 0;
    }
    auto sequence = ++sequence_;
    // The task copies the writer's shared pointer, the file and the map, so it never touches the
    // store, which may be gone before the task runs.
    auto writer = writer_;
    auto file = file_;
    auto snapshot = states_;
    tasks_.spawn([writer, sequence, file, snapshot] { writer->write(sequence, file, snapshot); });
}

} // namespace kelvoran
