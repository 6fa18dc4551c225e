#include "shell/common/task_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>

namespace kelvoran {
namespace {

// Tasks that block (a dialog, a slow read) must not hold back later tasks: with N tasks that each
// wait for all N to have started, a pool that does not grow would never finish.
TEST(TaskRuntime, BlockedTasksNeverHoldBackLaterOnes)
{
    constexpr int kTasks = 24;
    std::latch all_started(kTasks);
    std::atomic<int> finished = 0;
    {
        TaskRuntime runtime(2);
        for (int i = 0; i < kTasks; ++i) {
            runtime.spawn([&] {
                all_started.count_down();
                all_started.wait();
                ++finished;
            });
        }
    }
    EXPECT_EQ(finished.load(), kTasks);
}

TEST(TaskRuntime, DestructionFinishesQueuedTasksEvenThoseSpawnedMeanwhile)
{
    std::atomic<int> count = 0;
    {
        TaskRuntime runtime(1);
        for (int i = 0; i < 20; ++i) {
            // Each task spawns another while the runtime is already being destroyed.
            runtime.spawn([&runtime, &count] {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                runtime.spawn([&count] { ++count; });
                ++count;
            });
        }
    }
    EXPECT_EQ(count.load(), 40);
}

TEST(TaskRuntime, IdleWorkersAreReused)
{
    TaskRuntime runtime(2);
    std::mutex mutex;
    std::condition_variable done;
    int remaining = 200;
    for (int i = 0; i < 200; ++i) {
        runtime.spawn([&] {
            std::lock_guard lock(mutex);
            if (--remaining == 0)
                done.notify_one();
        });
        if (i % 20 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::unique_lock lock(mutex);
    EXPECT_TRUE(done.wait_for(lock, std::chrono::seconds(20), [&] { return remaining == 0; }));
}

} // namespace
} // namespace kelvoran
