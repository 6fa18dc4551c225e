#pragma once

// Work handed to the event-loop thread from other threads, carried out there in the order in
// which it was posted. Built on the GLib main context; no GTK.

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace kelvoran {

class MainQueue : public std::enable_shared_from_this<MainQueue> {
public:
    // The calling thread is the event-loop thread.
    static std::shared_ptr<MainQueue> create();

    bool on_loop_thread() const { return std::this_thread::get_id() == loop_thread_; }

    // Queues `work` for the event-loop thread; false (and `work` dropped) once the queue is closed.
    bool post(std::function<void()> work);

    // Drops everything still queued and refuses further work. Event-loop thread only.
    void close();

    // Runs `work` at once on the event-loop thread, or posts it and waits for its answer; answers
    // `fallback` when the loop has ended before the work could run.
    template <typename T, typename Work>
    T call(Work&& work, T fallback)
    {
        if (on_loop_thread())
            return work();
        auto promise = std::make_shared<std::promise<T>>();
        auto future = promise->get_future();
        bool posted = post([promise, work = std::forward<Work>(work)]() mutable { promise->set_value(work()); });
        if (!posted)
            return fallback;
        try {
            return future.get();
        } catch (const std::future_error&) {
            return fallback; // dropped unrun when the queue closed
        }
    }

private:
    MainQueue() = default;
    static int drain_callback(void* data);
    void drain();

    std::thread::id loop_thread_;
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    bool scheduled_ = false;
    bool closed_ = false;
};

} // namespace kelvoran
