#include "host/file_rules.h"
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

TEST(WriteAtomicConcurrency, OverlappingWritesToOneTargetNeverMix)
{
    TempDir dir;
    const auto target = dir / "shared.hwp";
    constexpr int kWriters = 6;
    constexpr int kRounds = 40;
    // Two spellings of one target share its temporary file, so they must share the turn too.
    const auto other_spelling = dir / "." / "shared.hwp";

    std::atomic<bool> done = false;
    std::atomic<int> failures = 0;
    std::vector<std::string> bad_reads;
    std::thread reader([&] {
        while (!done) {
            if (!fs::exists(target))
                continue;
            auto text = read_text(target);
            if (!is_one_writers_contents(text, kWriters))
                bad_reads.push_back(text.substr(0, 16) + "... (" + std::to_string(text.size()) + " bytes)");
        }
    });

    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            const auto contents = contents_of(w);
            std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size());
            for (int round = 0; round < kRounds; ++round) {
                if (!write_atomic(w % 2 ? target : other_spelling, bytes))
                    ++failures;
            }
        });
    }
    for (auto& writer : writers)
        writer.join();
    done = true;
    reader.join();

    EXPECT_EQ(failures, 0);
    if (!bad_reads.empty())
        ADD_FAILURE() << bad_reads.size() << " mixed reads, first: " << bad_reads.front();
    EXPECT_TRUE(is_one_writers_contents(read_text(target), kWriters));
    EXPECT_FALSE(fs::exists(fs::path(target) += kTemporarySuffix));
}

} // namespace
} // namespace kelvoran
