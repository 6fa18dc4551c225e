#pragma once

// Worker threads for the host's task commands. A dialog or a document read can block a worker
// for as long as the user likes, so the pool grows instead of making later tasks wait.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kelvoran {

class TaskRuntime {
public:
    explicit TaskRuntime(std::size_t max_idle_workers = 4);
    ~TaskRuntime(); // finishes queued tasks, then joins every worker
    TaskRuntime(const TaskRuntime&) = delete;
    TaskRuntime& operator=(const TaskRuntime&) = delete;

    void spawn(std::function<void()> task);

private:
    void worker_loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    void reap_finished_locked(std::vector<std::thread>& out);

    std::unordered_map<std::thread::id, std::thread> workers_;
    std::vector<std::thread::id> finished_; // exited workers not joined yet
    std::size_t idle_ = 0;
    std::size_t max_idle_;
    bool stopping_ = false;
};

} // namespace kelvoran
