// Open requests racing the page's frontend_ready, or the page's going: each routed path must reach
// the page exactly once, either in the handed-over queue or as a delivery by event.

#include "host/host.h"
#include "support/fake_app.h"
#include "support/round_barrier.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <thread>

namespace kelvoran::testing {
namespace {

constexpr int kRouters = 4;
constexpr int kPathsPerRouter = 6;
constexpr int kRounds = 2000;

TEST(HostConcurrency, EveryRoutedPathReachesThePageExactlyOnce)
{
    TempDir dir;
    std::vector<std::vector<std::filesystem::path>> paths(kRouters);
    std::map<std::string, int> expected_display;
    for (int router = 0; router < kRouters; ++router) {
        for (int i = 0; i < kPathsPerRouter; ++i) {
            auto path = dir.write("r" + std::to_string(router) + "-" + std::to_string(i) + ".hwp", "x");
            paths[router].push_back(path);
            expected_display[strip_verbatim(canonicalize(path).value())] = 0;
        }
    }
    constexpr int kTotal = kRouters * kPathsPerRouter;

    // No recent file, so the race is not drowned out by rewriting it.
    Host host(std::make_shared<ScriptedDialogs>(), TestClock{}.clock());

    std::string label;
    std::atomic<int> routed{0};
    int ready_after = 0;
    std::vector<std::vector<std::string>> delivered(kRouters);
    std::vector<int> queued(kRouters, 0);
    std::vector<std::string> handed_over;
    std::atomic<bool> failed{false};
    bool stop = false; // set by the checker between rounds; ends every thread after the next start

    // Everyone starts a round together and finishes it before the results are checked.
    RoundBarrier start(kRouters + 2);
    RoundBarrier finish(kRouters + 2);

    std::vector<std::jthread> threads;
    for (int router = 0; router < kRouters; ++router) {
        threads.emplace_back([&, router] {
            for (;;) {
                start.arrive_and_wait();
                if (stop)
                    return;
                for (const auto& path : paths[router]) {
                    auto delivery = host.queue_open(label, path);
                    if (!delivery)
                        failed = true;
                    else if (auto* deliver = std::get_if<Deliver>(&*delivery))
                        delivered[router].push_back(deliver->display_path);
                    else
                        ++queued[router];
                    routed.fetch_add(1, std::memory_order_release);
                }
                finish.arrive_and_wait();
            }
        });
    }
    threads.emplace_back([&] {
        for (;;) {
            start.arrive_and_wait();
            if (stop)
                return;
            // The page becomes ready after a different number of routed paths each round, from
            // before the first to after the last.
            while (routed.load(std::memory_order_acquire) < ready_after)
                std::this_thread::yield();
            handed_over = host.frontend_ready(label);
            finish.arrive_and_wait();
        }
    });

    // A failed check must still release the threads, or the test would hang instead of failing.
    auto check_round = [&](int round) {
        ASSERT_FALSE(failed.load()) << "a valid path was refused in round " << round;
        auto seen = expected_display;
        int queued_total = 0;
        for (int router = 0; router < kRouters; ++router) {
            for (const auto& path : delivered[router])
                ++seen[path];
            queued_total += queued[router];
        }
        for (const auto& path : handed_over)
            ++seen[path];
        ASSERT_EQ(static_cast<int>(handed_over.size()), queued_total) << "round " << round;
        for (const auto& [path, count] : seen)
            ASSERT_EQ(count, 1) << path << " in round " << round;
        ASSERT_EQ(seen.size(), expected_display.size()) << "an unknown path came back in round " << round;
        // Nothing may stay queued behind a ready page.
        ASSERT_TRUE(host.frontend_ready(label).empty()) << "round " << round;
    };

    std::mt19937 random(12345);
    for (int round = 0; round < kRounds && !::testing::Test::HasFatalFailure(); ++round) {
        label = "doc-" + std::to_string(round + 1);
        routed = 0;
        ready_after = std::uniform_int_distribution<int>(0, kTotal)(random);
        for (auto& list : delivered)
            list.clear();
        std::fill(queued.begin(), queued.end(), 0);
        handed_over.clear();

        start.arrive_and_wait();
        finish.arrive_and_wait();
        check_round(round);
        host.forget_window(label);
    }
    stop = true;
    start.arrive_and_wait();
}

// A page that goes queues again what its window holds, between the two holds of queue_open
// too: the next page still gets each path once.
TEST(HostConcurrency, APageGoingWhilePathsAreRoutedLeavesEachPathQueuedOnce)
{
    constexpr int kGoneRounds = 1000;
    TempDir dir;
    std::vector<std::vector<std::filesystem::path>> paths(kRouters);
    std::vector<std::string> expected;
    for (int router = 0; router < kRouters; ++router) {
        for (int i = 0; i < kPathsPerRouter; ++i) {
            auto path = dir.write("g" + std::to_string(router) + "-" + std::to_string(i) + ".hwp", "x");
            paths[router].push_back(path);
            expected.push_back(strip_verbatim(canonicalize(path).value()));
        }
    }
    std::sort(expected.begin(), expected.end());
    Host host(std::make_shared<ScriptedDialogs>(), TestClock{}.clock());

    for (int round = 0; round < kGoneRounds && !::testing::Test::HasFatalFailure(); ++round) {
        const std::string label = "doc-" + std::to_string(round + 1);
        std::atomic<bool> routing_done{false};
        {
            std::vector<std::jthread> routers;
            for (int router = 0; router < kRouters; ++router) {
                routers.emplace_back([&, router] {
                    for (const auto& path : paths[router])
                        ASSERT_TRUE(host.queue_open(label, path).has_value());
                });
            }
            std::jthread goer([&] {
                while (!routing_done.load())
                    host.page_gone(label);
            });
            for (auto& router : routers)
                router.join();
            routing_done = true;
        }
        auto handed_over = host.frontend_ready(label);
        std::sort(handed_over.begin(), handed_over.end());
        ASSERT_EQ(handed_over, expected) << "round " << round;
        host.forget_window(label);
    }
}

} // namespace
} // namespace kelvoran::testing
