#include "host/file_rules.h"
#include "support/system_facts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace kelvoran {
namespace {

using testing::read_text;
using testing::TempDir;
namespace fs = std::filesystem;

// Each writer's contents: one repeated letter, with a length of its own, so that a file mixed
// from two writes or cut short by another writer's truncation shows.
std::string contents_of(int writer) { return std::string(64 * 1024 + writer * 4099, static_cast<char>('A' + writer)); }

bool is_one_writers_contents(const std::string& text, int writers)
{
    if (text.empty())
        return false;
    int writer = text[0] - 'A';
    return writer >= 0 && writer < writers && text == contents_of(writer);
}

constexpr int kWriters = 6;
constexpr int kRounds = 40;

struct RaceOutcome {
    int failures = 0;
    std::string first_failure;
    std::vector<std::string> bad_reads; // what a reader saw that was no one writer's contents
};

// Every writer replaces the target kRounds times, half of them through another spelling of it;
// with `reader`, a thread reads the target all the while.
RaceOutcome race_writers(const fs::path& target, const fs::path& other_spelling, bool reader)
{
    std::atomic<bool> done = false;
    std::atomic<int> failures = 0;
    RaceOutcome outcome;
    std::thread reading;
    if (reader) {
        reading = std::thread([&] {
            while (!done) {
                if (!fs::exists(target))
                    continue;
                // Shares deletion on Windows, as a reader must there for the file to be replaced under it.
                auto text = read_text(target);
                if (!is_one_writers_contents(text, kWriters))
                    outcome.bad_reads.push_back(text.substr(0, 16) + "... (" + std::to_string(text.size()) + " bytes)");
            }
        });
    }

    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            const auto contents = contents_of(w);
            std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size());
            for (int round = 0; round < kRounds; ++round) {
                auto written = write_atomic(w % 2 ? target : other_spelling, bytes);
                if (!written && failures++ == 0)
                    outcome.first_failure = written.error(); // only the first failing writer gets here
            }
        });
    }
    for (auto& writer : writers)
        writer.join();
    done = true;
    if (reading.joinable())
        reading.join();
    outcome.failures = failures;
    return outcome;
}

class WriteAtomicConcurrency : public ::testing::Test {
protected:
    TempDir dir;
    const fs::path target = dir / "shared.hwp";
    // Two spellings of one target share its temporary file, so they must share the turn too.
    const fs::path other_spelling = dir / "./shared.hwp";

    void expect_one_whole_result(const RaceOutcome& outcome)
    {
        EXPECT_EQ(outcome.failures, 0) << "first: " << outcome.first_failure;
        if (!outcome.bad_reads.empty())
            ADD_FAILURE() << outcome.bad_reads.size() << " mixed reads, first: " << outcome.bad_reads.front();
        EXPECT_TRUE(is_one_writers_contents(read_text(target), kWriters));
        EXPECT_FALSE(fs::exists(fs::path(target) += kTemporarySuffix));
    }
};

TEST_F(WriteAtomicConcurrency, OverlappingWritesToOneTargetNeverMix)
{
    expect_one_whole_result(race_writers(target, other_spelling, /*reader=*/false));
}

TEST_F(WriteAtomicConcurrency, AReaderDuringOverlappingWritesSeesOnlyWholeContents)
{
    // The reader holds the target open while the writers rename over it.
    if (auto why = testing::cannot_replace_a_file_being_read(dir.path()))
        GTEST_SKIP() << *why;
    expect_one_whole_result(race_writers(target, other_spelling, /*reader=*/true));
}

} // namespace
} // namespace kelvoran
