/*
 * Checks that the document-window counter hands out every number once across threads, and that
 * task commands run together on real worker threads against one host and one application. They
 * must give each picked file to exactly one new window and reuse no label. Replies and dialog
 * answers are reached from several threads, so each is guarded by a mutex.
 */
#include "lifecycle/commands.h"
#include "lifecycle/routing.h"

#include "lifecycle_fixture.h"

#include <algorithm>
#include <set>
#include <thread>

namespace kelvoran::testing {
namespace {

TEST(DocumentWindowCounter, HandsOutEveryNumberOnceAcrossThreads)
{
    constexpr int kThreads = 8;
    // 8 threads of 2000 give 16000 numbers in all.
    constexpr int kPerThread = 2000;
    std::vector<std::vector<std::uint32_t>> taken(kThreads);
    {
        // Each jthread joins when this block ends, so every `taken` vector is complete before the
        // checks.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // Each thread appends only to its own vector, so `taken` needs no lock.
            threads.emplace_back([&taken, t] {
                for (int i = 0; i < kPerThread; ++i)
                    taken[t].push_back(next_document_window_number());
            });
        }
    }
    std::set<std::uint32_t> all;
    for (const auto& numbers : taken) {
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << "one thread sees them grow";
        all.insert(numbers.begin(), numbers.end());
    }
    ASSERT_EQ(all.size(), std::size_t{kThreads * kPerThread});
    // 16000 distinct numbers spanning exactly max - min + 1 = 16000 values means there is no gap.
    EXPECT_EQ(*all.rbegin() - *all.begin() + 1, std::uint32_t{kThreads * kPerThread}) << "no number skipped";
}

using TaskCommands = LifecycleTest;

// Task commands on real worker threads, several at once, against one host and one application.
TEST_F(TaskCommands, RunTogetherOnWorkerThreads)
{
    constexpr int kEach = 6;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < kEach; ++i)
        files.push_back(document("d" + std::to_string(i) + ".hwp"));
    host->frontend_ready("main");
    // Task commands now run on real worker threads instead of inline.
    app.threaded_tasks = true;

    // Responders are called from worker threads, so the reply list is guarded.
    std::mutex replies_mutex;
    std::vector<Reply> replies;
    auto send = [&](CommandRequest request) {
        request.responder = Responder([&](Reply reply) {
            std::lock_guard lock(replies_mutex);
            replies.push_back(std::move(reply));
        });
        // A failed ASSERT here leaves only this lambda, not the test.
        ASSERT_TRUE(dispatch_command(app, request));
    };
    {
        // Workers read the dialog answers under this mutex, so filling them is done under it too.
        std::lock_guard lock(dialogs->mutex);
        // One answer per pick_open_file; which pick gets which file is not fixed, so the files are
        // compared below as a multiset.
        dialogs->answers.assign(files.begin(), files.end());
    }
    for (int i = 0; i < kEach; ++i) {
        send(make_request("new_window", "main"));
        send(make_request("pick_open_file", "main")); // routes on the worker
        send(make_request("set_dirty", "main", nlohmann::json{{"dirty", i % 2 == 0}}));
    }
    // Every task must finish before the replies and windows are read.
    app.join_tasks();

    // 6 rounds of 3 commands give 18 replies, all null.
    EXPECT_EQ(replies.size(), std::size_t{3 * kEach});
    EXPECT_TRUE(std::all_of(replies.begin(), replies.end(), [](const Reply& r) { return r.json == "null"; }));
    std::set<std::string> labels(app.made.begin(), app.made.end());
    EXPECT_EQ(labels.size(), app.made.size()) << "no label was given twice";
    // 12 windows: one per new_window and one per picked file, since no picked file is already
    // held.
    ASSERT_EQ(app.made.size(), std::size_t{2 * kEach}) << "one window per new_window and per picked file";

    // Every picked file was queued for exactly one window.
    std::multiset<std::string> queued;
    // Draining each made window's queue collects every routed path once.
    for (const auto& label : app.made)
        for (auto& path : host->frontend_ready(label))
            queued.insert(path);
    std::multiset<std::string> expected;
    for (const auto& file : files)
        expected.insert(display(file));
    EXPECT_EQ(queued, expected);
}

} // namespace
} // namespace kelvoran::testing
