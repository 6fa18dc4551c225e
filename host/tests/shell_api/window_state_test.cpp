#include "shell/window_state.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace kelvoran {
namespace {

using testing::TempDir;

TEST(WindowStateFile, RoundTripsEveryWindow)
{
    TempDir dir;
    WindowStates states = {{"main", {1000, 700, 100, -20, false}}, {"doc-1", {1280, 860, 0, 0, true}}};
    auto file = dir / "app" / ".window-state.json";
    ASSERT_TRUE(save_window_states(file, states).has_value());
    EXPECT_EQ(load_window_states(file), states);
    EXPECT_FALSE(std::filesystem::exists(dir / "app" / ".window-state.json.tmp"));
}

TEST(WindowStateFile, CorruptTextGivesNothingAndBadEntriesAreSkipped)
{
    struct Case {
        const char* text;
        std::size_t entries;
    };
    const Case cases[] = {
        {"", 0},
        {"{not json", 0},
        {"[1, 2]", 0},
        {R"({"main": {"width": "wide", "height": 1, "x": 0, "y": 0, "maximized": false}})", 0},
        {R"({"main": {"width": 0, "height": 10, "x": 0, "y": 0, "maximized": false}})", 0},
        {R"({"main": {"width": 10, "height": 10, "x": 0, "y": 0}})", 0},
        {R"({"main": 5, "doc-1": {"width": 10, "height": 10, "x": 1, "y": 2, "maximized": true}})", 1},
        {R"({"main": {"width": 1e3, "height": 10, "x": 0, "y": 0, "maximized": false}})", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_window_states(c.text).size(), c.entries) << c.text;
}

TEST(WindowStateFile, MissingFileGivesNothing)
{
    TempDir dir;
    EXPECT_TRUE(load_window_states(dir / "absent.json").empty());
}

TEST(WindowStateFile, SaveFailsCleanlyThroughARegularFile)
{
    TempDir dir;
    auto blocker = dir.write("blocker", "a file, not a folder");
    auto saved = save_window_states(blocker / ".window-state.json", {{"main", {1, 1, 0, 0, false}}});
    EXPECT_FALSE(saved.has_value());
    EXPECT_EQ(testing::read_text(blocker), "a file, not a folder");
}

TEST(WindowStateFile, SaveOverAFolderKeepsTheFolder)
{
    TempDir dir;
    std::filesystem::create_directories(dir / ".window-state.json" / "inside");
    EXPECT_FALSE(save_window_states(dir / ".window-state.json", {{"main", {1, 1, 0, 0, false}}}).has_value());
    EXPECT_TRUE(std::filesystem::is_directory(dir / ".window-state.json" / "inside"));
}

} // namespace
} // namespace kelvoran
