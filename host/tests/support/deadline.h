#pragma once

// Waiting a bounded time for something that must not block, so that a fault fails its test
// instead of hanging the run.

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <utility>

namespace kelvoran::testing {

template <typename T>
struct Timed {
    T value;
    bool in_time = false; // false: `release` had to unblock it
};

// Runs `operation` on a thread of its own and waits up to `patience` for it. When it has not
// finished by then, `release` is called to unblock it (opening the other end of a FIFO, say),
// and the answer, which the test must then count as a failure, is waited for.
template <typename T>
Timed<T> finishes_within(std::chrono::milliseconds patience, std::function<T()> operation,
                         std::function<void()> release)
{
    std::promise<T> promise;
    auto future = promise.get_future();
    std::thread worker([&promise, &operation] { promise.set_value(operation()); });
    const bool in_time = future.wait_for(patience) == std::future_status::ready;
    if (!in_time) {
        while (future.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            release();
    }
    worker.join();
    return Timed<T>{future.get(), in_time};
}

} // namespace kelvoran::testing
