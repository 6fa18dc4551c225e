/*
 * Tests load_window_icon on the PNG built at KELVORAN_ICON_PNG, on empty input, and on bytes that
 * cannot be decoded. The fixture counts warnings logged under the "kelvoran" domain. The built
 * icon must load as 32×32 with no warning, empty input gives null with no warning, and each bad
 * input gives null with exactly one warning that mentions "window icon".
 */
#include "shell/gtk/window_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <iterator>
#include <string>
#include <vector>

namespace kelvoran {
namespace {

std::vector<unsigned char> built_icon()
{
    // A missing or unreadable file gives an empty vector, which the ASSERT_FALSE on png.empty()
    // catches.
    std::ifstream in(KELVORAN_ICON_PNG, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The warnings of the shell's log domain while the test runs.
class WindowIcon : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler takes every level plus the fatal and recursion flags for the domain but
        // records only warnings. TearDown removes it so that no later message is written into a
        // vector that no longer exists.
        handler_ = g_log_set_handler(
            "kelvoran", static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
            [](const gchar*, GLogLevelFlags level, const gchar* message, gpointer data) {
                if (level & G_LOG_LEVEL_WARNING)
                    static_cast<std::vector<std::string>*>(data)->emplace_back(message);
            },
            &warnings_);
    }
    void TearDown() override { g_log_remove_handler("kelvoran", handler_); }

    std::vector<std::string> warnings_;
    guint handler_ = 0;
};

TEST_F(WindowIcon, TheBuiltIconLoadsWithoutAWord)
{
    auto png = built_icon();
    ASSERT_FALSE(png.empty());
    GdkPixbuf* icon = load_window_icon(png);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(icon), 32);
    EXPECT_EQ(gdk_pixbuf_get_height(icon), 32);
    // The test releases the returned pixbuf itself before checking for warnings.
    g_object_unref(icon);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(WindowIcon, NoIconConfiguredIsNoFailure)
{
    EXPECT_EQ(load_window_icon({}), nullptr);
    EXPECT_TRUE(warnings_.empty());
}

struct BadIcon {
    const char* what;
    std::vector<unsigned char> bytes;
};

// Lets GoogleTest print a case by its description instead of dumping its bytes.
void PrintTo(const BadIcon& icon, std::ostream* out)
{
    *out << icon.what;
}

class WindowIconThatCannotLoad : public WindowIcon, public ::testing::WithParamInterface<BadIcon> {};

TEST_P(WindowIconThatCannotLoad, GivesNoIconAndAWarning)
{
    EXPECT_EQ(load_window_icon(GetParam().bytes), nullptr);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("window icon"), std::string::npos) << warnings_[0];
}

// The built icon with its header chunk overwritten: PNG by its signature, not decodable.
std::vector<unsigned char> corrupted_icon()
{
    auto png = built_icon();
    // Overwrites bytes 8 to 39, just past the 8-byte PNG signature; the bound on size keeps a
    // short file from being overrun.
    for (std::size_t i = 8; i < 40 && i < png.size(); ++i)
        png[i] = 0xA5;
    return png;
}

// The last argument names each instantiated case after its `what` field, such as NotAnImage.
INSTANTIATE_TEST_SUITE_P(Cases, WindowIconThatCannotLoad,
                         ::testing::Values(BadIcon{"NotAnImage", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'c', 'o', 'n'}},
                                           BadIcon{"CorruptedPng", corrupted_icon()}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
} // namespace kelvoran
