#include "shell/common/page_interface.h"

#include <gtest/gtest.h>

namespace kelvoran {
namespace {

TEST(EventDispatch, RewritesThePayloadSoNoneOfItRunsAsScript)
{
    auto script = event_dispatch_script("open-file", R"("C:\\docs\\</script>\u2028한.hwp")");
    ASSERT_TRUE(script.has_value());
    // Every byte is ASCII: line separators and non-ASCII text travel as escapes.
    for (unsigned char c : *script)
        EXPECT_LT(c, 0x80);
    EXPECT_NE(script->find(R"(_dispatch("open-file",)"), std::string::npos) << *script;
    EXPECT_NE(script->find(R"(\u2028)"), std::string::npos) << *script;
}

TEST(EventDispatch, RefusesAPayloadThatIsNotJson)
{
    for (const char* payload : {"", "alert(1)", "{\"a\":", "'text'", "1; alert(1)"})
        EXPECT_FALSE(event_dispatch_script("close-requested", payload).has_value()) << payload;
}

TEST(EventDispatch, QuotesTheEventName)
{
    auto script = event_dispatch_script("a\"); alert(1); (\"", "null");
    ASSERT_TRUE(script.has_value());
    EXPECT_NE(script->find(R"(_dispatch("a\"); alert(1); (\"",null))"), std::string::npos) << *script;
}

TEST(PageInterface, DefinesTheGlobalOnce)
{
    auto script = page_interface_script();
    EXPECT_NE(script.find("'__KELVORAN__'"), std::string_view::npos);
    EXPECT_NE(script.find("ipc://localhost/"), std::string_view::npos);
}

} // namespace
} // namespace kelvoran
