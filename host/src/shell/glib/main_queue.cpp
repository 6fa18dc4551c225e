#include "shell/glib/main_queue.h"

#include <glib.h>

namespace kelvoran {

std::shared_ptr<MainQueue> MainQueue::create()
{
    std::shared_ptr<MainQueue> queue(new MainQueue());
    queue->loop_thread_ = std::this_thread::get_id();
    return queue;
}

bool MainQueue::post(std::function<void()> work)
{
    std::lock_guard lock(mutex_);
    if (closed_)
        return false;
    queue_.push_back(std::move(work));
    if (!scheduled_) {
        scheduled_ = true;
        // The idle source keeps the queue alive until it has run.
        auto* keep = new std::shared_ptr<MainQueue>(shared_from_this());
        g_idle_add_full(G_PRIORITY_DEFAULT, &MainQueue::drain_callback, keep,
                        [](void* data) { delete static_cast<std::shared_ptr<MainQueue>*>(data); });
    }
    return true;
}

int MainQueue::drain_callback(void* data)
{
    (*static_cast<std::shared_ptr<MainQueue>*>(data))->drain();
    return G_SOURCE_REMOVE;
}

void MainQueue::drain()
{
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
        scheduled_ = false;
    }
    for (auto& work : batch)
        work();
}

void MainQueue::close()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(queue_);
    }
    // Destroyed outside the lock: a dropped call's promise breaks and its waiter gets the fallback.
    dropped.clear();
}

} // namespace kelvoran
