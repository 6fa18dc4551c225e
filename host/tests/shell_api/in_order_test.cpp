#include "shell/common/in_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvoran {
namespace {

// Four works arrive as a, b, c, d; their waits end in the order given. What runs after each.
TEST(InOrder, WorkRunsInTheOrderItCameWhateverOrderItsWaitsEnd)
{
    struct Case {
        std::vector<int> ends;             // indexes of a..d, in the order their waits end
        std::vector<std::string> after;    // what may run after each end
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, {"a", "b", "c", "d"}},
        {{3, 2, 1, 0}, {"", "", "", "abcd"}},
        {{1, 0, 3, 2}, {"", "ab", "", "cd"}},
        {{0, 2, 3, 1}, {"a", "", "", "bcd"}},
        {{2, 0, 1, 3}, {"", "a", "bc", "d"}},
    };
    for (const auto& c : cases) {
        InOrder order;
        std::string ran;
        std::vector<InOrder::Ticket> tickets;
        for (char name : std::string("abcd"))
            tickets.push_back(order.arrive([&ran, name] { ran += name; }));
        for (std::size_t i = 0; i < c.ends.size(); ++i) {
            ran.clear();
            for (auto& work : order.ready(tickets[c.ends[i]]))
                work();
            EXPECT_EQ(ran, c.after[i]) << "case ending " << c.ends[0] << c.ends[1] << c.ends[2] << c.ends[3]
                                       << ", end " << i;
        }
        EXPECT_EQ(order.waiting(), 0u);
    }
}

TEST(InOrder, ATicketThatIsNotWaitingChangesNothing)
{
    InOrder order;
    int runs = 0;
    auto first = order.arrive([&] { ++runs; });
    auto second = order.arrive([&] { ++runs; });
    EXPECT_TRUE(order.ready(second).empty());
    EXPECT_TRUE(order.ready(second).empty()); // twice: still behind the first
    EXPECT_TRUE(order.ready(second + 1).empty()); // never given out
    EXPECT_TRUE(order.ready(0).empty());
    EXPECT_EQ(order.waiting(), 2u);
    EXPECT_EQ(order.ready(first).size(), 2u);
    EXPECT_TRUE(order.ready(first).empty()); // handed out already
    EXPECT_EQ(runs, 0); // handing out is not running
    auto third = order.arrive([&] { ++runs; });
    auto now = order.ready(third); // nothing before it any more
    ASSERT_EQ(now.size(), 1u);
    now.front()();
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace kelvoran
