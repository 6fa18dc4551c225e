#pragma once

// A reusable barrier for tests that run threads in rounds.
//
// Not std::barrier: the MinGW-w64 build of libstdc++ 12 has no futex, and its fallback for atomic
// waits checks the value outside its mutex and then waits on a condition variable that notifiers
// signal without that mutex, so a wake-up can fall between the two and the waiter sleeps for ever.
// A mutex and a condition variable used the ordinary way cannot lose one.

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace kelvoran::testing {

class RoundBarrier {
public:
    explicit RoundBarrier(std::size_t parties) : parties_(parties) {}

    // Waits until every party has arrived in this round; the last to arrive releases them all.
    // What each party did before arriving is visible to every party after.
    void arrive_and_wait()
    {
        std::unique_lock lock(mutex_);
        const std::size_t round = round_;
        if (++arrived_ == parties_) {
            arrived_ = 0;
            ++round_;
            lock.unlock();
            released_.notify_all();
            return;
        }
        released_.wait(lock, [&] { return round_ != round; });
    }

private:
    const std::size_t parties_;
    std::mutex mutex_;
    std::condition_variable released_;
    std::size_t arrived_ = 0;
    std::size_t round_ = 0;
};

} // namespace kelvoran::testing
