#include "shell/common/task_runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <latch>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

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

// Which thread runs the calling code: a number each thread takes the first time it asks, so that a
// thread that ended never looks like one that started later (thread ids are recycled).
int thread_number()
{
    static std::atomic<int> next = 0;
    thread_local const int number = ++next;
    return number;
}

// Runs `count` tasks that each wait until all of them have started, so that each has a worker of
// its own, and answers the numbers of those workers.
std::set<int> run_side_by_side(TaskRuntime& runtime, int count)
{
    struct Round {
        std::mutex mutex;
        std::condition_variable changed;
        int started = 0;
        std::set<int> threads;
    };
    auto round = std::make_shared<Round>();
    for (int i = 0; i < count; ++i) {
        runtime.spawn([round, count] {
            std::unique_lock lock(round->mutex);
            ++round->started;
            round->changed.notify_all();
            round->changed.wait(lock, [&] { return round->started >= count; });
            round->threads.insert(thread_number());
            round->changed.notify_all();
        });
    }
    std::unique_lock lock(round->mutex);
    bool finished = round->changed.wait_for(lock, std::chrono::seconds(20), [&] {
        return static_cast<int>(round->threads.size()) == count;
    });
    EXPECT_TRUE(finished) << round->threads.size() << " of " << count << " tasks ran";
    return round->threads;
}

// A worker whose task has ended waits, idle, for the next task instead of leaving, and the
// runtime keeps as many idle workers as it was given (the rest leave): a later task runs on a
// thread that ran an earlier one, however long the worker was idle in between.
TEST(TaskRuntime, IdleWorkersAreReused)
{
    struct Case {
        const char* name;
        std::size_t max_idle;
        int side_by_side;
        std::size_t reused;
    };
    const Case cases[] = {
        {"one worker, one idle", 1, 1, 1},
        {"two workers, both idle", 2, 2, 2},
        {"three workers, one may stay idle", 1, 3, 1},
        {"four workers, two may stay idle", 2, 4, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TaskRuntime runtime(c.max_idle);
        auto first = run_side_by_side(runtime, c.side_by_side);
        // Long enough for every worker to have settled, idle or gone; idle ones stay on.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        auto second = run_side_by_side(runtime, c.side_by_side);
        std::vector<int> reused;
        std::ranges::set_intersection(first, second, std::back_inserter(reused));
        EXPECT_EQ(reused.size(), c.reused);
    }
}

} // namespace
} // namespace kelvoran
