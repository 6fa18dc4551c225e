// The only case in this binary: it needs a process whose counter has not moved yet.

#include "lifecycle/commands.h"

#include "lifecycle_fixture.h"

#include <gmock/gmock.h>

namespace kelvoran::testing {
namespace {

using ::testing::ElementsAre;

TEST_F(LifecycleTest, NewWindowsOfAFreshProcessAreDoc1AndDoc2EvenWhenTheFirstFails)
{
    app.refuse_make.insert("doc-1");
    auto first = call("new_window");
    EXPECT_EQ(first.reply().json, error_json("새 창을 열지 못했어요: the window could not be made"));
    auto second = call("new_window");
    EXPECT_EQ(second.reply().json, "null");
    EXPECT_THAT(app.made, ElementsAre("doc-2"));
}

} // namespace
} // namespace kelvoran::testing
