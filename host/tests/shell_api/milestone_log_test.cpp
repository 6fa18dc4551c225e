// The benchmarks' milestone lines, which the host and its web processes append to one file.

#include "shell/common/milestone_log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kelvoran::testing {
namespace {

// Microseconds on CLOCK_MONOTONIC, the clock each milestone line's second field is checked
// against; for example, 5 s and 250000 ns give 5000250.
long long monotonic_microseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

TEST(MilestoneLog, LinesOfManyWritersStayWholeAndCarryTheSystemsMonotonicClock)
{
    TempDir dir;
    const auto file = (dir / "bench.log").string();
    // The times read before and after the writers run bracket every write, so each monotonic value
    // recorded in the file has to lie between them.
    const long long before = monotonic_microseconds();
    std::vector<std::thread> writers;
    for (int writer = 0; writer < 8; ++writer) {
        // Capturing file by reference holds because every thread is joined before the test leaves
        // its scope; 8 writers with 200 lines each should give 1600 lines.
        writers.emplace_back([&file, writer] {
            const std::string name = "writer-" + std::to_string(writer);
            for (int i = 0; i < 200; ++i)
                append_milestone(file.c_str(), name.c_str());
        });
    }
    for (auto& writer : writers)
        writer.join();
    const long long after = monotonic_microseconds();

    std::istringstream lines(read_text(file));
    std::size_t count = 0;
    // Each line must split into exactly three fields (a name, a monotonic time and a wall time),
    // so a line torn or merged by interleaved writes fails the parse or leaves a fourth field.
    for (std::string line; std::getline(lines, line); ++count) {
        std::istringstream fields(line);
        std::string name;
        long long monotonic = 0, wall = 0;
        std::string rest;
        ASSERT_TRUE(fields >> name >> monotonic >> wall) << line;
        EXPECT_FALSE(fields >> rest) << line;
        EXPECT_EQ(name.rfind("writer-", 0), 0u) << line;
        EXPECT_GE(monotonic, before) << line;
        EXPECT_LE(monotonic, after) << line;
    }
    // 8 × 200 = 1600: no line may be lost or joined to another.
    EXPECT_EQ(count, 8u * 200u);
}

TEST(MilestoneLog, WritesNothingWithoutAFileOrForANameTooLongForALine)
{
    TempDir dir;
    const auto file = (dir / "bench.log").string();
    // Neither a null path nor a 300-character name may leave any text in the file.
    append_milestone(nullptr, "started");
    append_milestone(file.c_str(), std::string(300, 'x').c_str());
    EXPECT_EQ(read_text(file), "");
}

} // namespace
} // namespace kelvoran::testing
