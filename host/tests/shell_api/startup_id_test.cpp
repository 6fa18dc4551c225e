#include "shell/common/startup_id.h"

#include <gtest/gtest.h>

namespace kelvoran {
namespace {

TEST(StartupId, TheTimeIsWhatFollowsTheLastTimeMarker)
{
    struct Case {
        const char* id;
        std::optional<std::uint32_t> time;
    };
    const Case cases[] = {
        {"launcher-1234-host-kelvoran-0_TIME5297744", 5297744},
        {"_TIME42", 42},                     // an id made up only to carry the time
        {"a_TIME1-b_TIME2", 2},              // the last marker counts
        {"x_TIME77-with-more", 77},          // digits up to the first other character
        {"x_TIME4294967295", 4294967295u},   // the largest X time
        {"x_TIME4294967296", std::nullopt},  // beyond 32 bits
        {"x_TIME", std::nullopt},
        {"x_TIME-5", std::nullopt},
        {"x_time123", std::nullopt},         // the marker is upper case
        {"no-marker-at-all", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(startup_id_time(c.id), c.time) << c.id;
}

} // namespace
} // namespace kelvoran
