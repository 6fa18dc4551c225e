#pragma once

// Waiting a bounded time for something that must not block, so that a fault fails its test
// instead of hanging the run.

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
// and the answer, which the test must then count as a failure, is waited for. An operation that
// does not finish even then (reading an endless device, say) ends the whole run at once: it
// cannot be stopped, and it still uses what the test holds.
template <typename T>
Timed<T> finishes_within(std::chrono::milliseconds patience, std::function<T()> operation,
                         std::function<void()> release)
{
    std::promise<T> promise;
    auto future = promise.get_future();
    std::thread worker([&promise, &operation] { promise.set_value(operation()); });
    const bool in_time = future.wait_for(patience) == std::future_status::ready;
    if (!in_time) {
        const auto given_up = std::chrono::steady_clock::now() + patience;
        while (future.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            if (std::chrono::steady_clock::now() > given_up) {
                std::fprintf(stderr, "an operation that must not block did not end even when released\n");
                std::_Exit(1);
            }
            release();
        }
    }
    worker.join();
    return Timed<T>{future.get(), in_time};
}

} // namespace kelvoran::testing
