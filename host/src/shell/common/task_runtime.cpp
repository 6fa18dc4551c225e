#include "shell/common/task_runtime.h"

namespace kelvoran {

TaskRuntime::TaskRuntime(std::size_t max_idle_workers)
    : max_idle_(max_idle_workers == 0 ? 1 : max_idle_workers)
{
}

TaskRuntime::~TaskRuntime()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // A running task may still spawn another: join in rounds until no worker is left.
    for (;;) {
        std::unordered_map<std::thread::id, std::thread> joining;
        {
            std::lock_guard lock(mutex_);
            joining.swap(workers_);
            finished_.clear();
        }
        if (joining.empty())
            break;
        for (auto& [id, worker] : joining)
            worker.join();
    }
}

void TaskRuntime::reap_finished_locked(std::vector<std::thread>& out)
{
    for (auto id : finished_) {
        auto found = workers_.find(id);
        if (found != workers_.end()) {
            out.push_back(std::move(found->second));
            workers_.erase(found);
        }
    }
    finished_.clear();
}

void TaskRuntime::spawn(std::function<void()> task)
{
    std::vector<std::thread> done;
    {
        std::lock_guard lock(mutex_);
        reap_finished_locked(done);
        queue_.push_back(std::move(task));
        // Every queued task needs a worker of its own, since any of them may block for long.
        if (idle_ < queue_.size()) {
            std::thread worker([this] { worker_loop(); });
            auto id = worker.get_id();
            workers_.emplace(id, std::move(worker));
        } else {
            wake_.notify_one();
        }
    }
    for (auto& thread : done)
        thread.join(); // already exited; joining only frees its resources
}

void TaskRuntime::worker_loop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        while (queue_.empty() && !stopping_) {
            if (idle_ >= max_idle_ && !stopping_) {
                finished_.push_back(std::this_thread::get_id()); // enough spare workers already
                return;
            }
            ++idle_;
            wake_.wait(lock);
            --idle_;
        }
        if (queue_.empty())
            return;
        auto task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

} // namespace kelvoran
