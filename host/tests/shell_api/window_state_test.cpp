/*
 * Tests saving and loading a map of named window geometries as JSON: a round trip, the parse
 * dropping malformed text or entries, a missing file, and paths where something other than a
 * regular file stands in the way. A save writes through a name ending in ".kelvoran-tmp", and that
 * name must not be left behind. Loads of odd files run under a deadline, so that a call that
 * blocks shows up as a failure and not as a hang.
 */
#include "shell/window_state.h"

#include "support/deadline.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvoran {
namespace {

using testing::TempDir;
using namespace std::chrono_literals;

TEST(WindowStateFile, RoundTripsEveryWindow)
{
    TempDir dir;
    WindowStates states = {{"main", {1000, 700, 100, -20, false}}, {"doc-1", {1280, 860, 0, 0, true}}};
    // The "app" folder does not exist yet, so the save has to create it.
    auto file = dir / "app" / ".window-state.json";
    ASSERT_TRUE(save_window_states(file, states).has_value());
    EXPECT_EQ(load_window_states(file), states);
    EXPECT_FALSE(std::filesystem::exists(dir / "app" / ".window-state.json.kelvoran-tmp"));
}

TEST(WindowStateFile, CorruptTextGivesNothingAndBadEntriesAreSkipped)
{
    struct Case {
        const char* text;
        std::size_t entries;
    };
    // Text that is not a JSON object gives nothing. An entry with a string width, a zero width, a
    // missing key, or a width written as 1e3 is dropped. A non-object "main" is skipped while
    // "doc-1" is still kept, which gives 1.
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
    // Text and then a NUL and more: not JSON, even where what comes before would be.
    using namespace std::string_literals;
    const auto valid = R"({"main": {"width": 10, "height": 10, "x": 0, "y": 0, "maximized": false}})"s;
    EXPECT_EQ(parse_window_states(valid).size(), 1u);
    // The s suffix keeps the embedded NUL inside the string's length; without it, the text would
    // end at the NUL and parse as valid.
    EXPECT_TRUE(parse_window_states(valid + "\0garbage"s).empty());
}

TEST(WindowStateFile, MissingFileGivesNothing)
{
    TempDir dir;
    EXPECT_TRUE(load_window_states(dir / "absent.json").empty());
}

#ifndef _WIN32
// What might stand in the file's place: each gives no states at once, without waiting on it and
// without reading it to its end; and a FIFO or link at the temporary name does not stop a save.
TEST(WindowStateFile, OnlyARegularFileOfASaneSizeIsReadAndASaveGoesPastWhatStandsBesideIt)
{
    TempDir dir;
    const auto file = dir / ".window-state.json";
    // Builds the third argument to finishes_within: opening the other end of a FIFO with
    // O_NONBLOCK. Because that open can fail when the other side is absent, only a descriptor that
    // did open is closed.
    const auto release = [&](const std::filesystem::path& fifo, int mode) {
        return [fifo, mode] {
            int fd = ::open(fifo.c_str(), mode | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        };
    };
    struct Case {
        std::string what;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a link to an endless device", [&] { std::filesystem::create_symlink("/dev/zero", file); }},
        {"a file over the limit", [&] { dir.write(".window-state.json", "{}" + std::string(kWindowStateFileSizeLimit, ' ')); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case creates something at the same path, so the previous case's FIFO, link or file
        // is removed first.
        std::filesystem::remove(file);
        c.make();
        auto loaded = testing::finishes_within<WindowStates>(5s, [&] { return load_window_states(file); },
                                                            release(file, O_WRONLY));
        EXPECT_TRUE(loaded.in_time);
        EXPECT_TRUE(loaded.value.empty());
    }

    std::filesystem::remove(file);
    const auto temporary = dir / ".window-state.json.kelvoran-tmp";
    // A FIFO at the temporary name: opening it for writing would block until a reader appeared, so
    // the save must get past it within the deadline and leave no temporary name behind.
    ASSERT_EQ(::mkfifo(temporary.c_str(), 0600), 0);
    const WindowStates states = {{"main", {800, 600, 1, 2, false}}};
    auto saved = testing::finishes_within<std::expected<void, std::string>>(
        5s, [&] { return save_window_states(file, states); }, release(temporary, O_RDONLY));
    EXPECT_TRUE(saved.in_time) << "the save waited on a FIFO";
    ASSERT_TRUE(saved.value) << saved.value.error();
    EXPECT_EQ(load_window_states(file), states);
    EXPECT_FALSE(std::filesystem::exists(temporary));
}
#endif

TEST(WindowStateFile, SaveFailsCleanlyThroughARegularFile)
{
    TempDir dir;
    // A regular file where a folder is needed, so the target path cannot be created; the file's
    // own text must come through unchanged.
    auto blocker = dir.write("blocker", "a file, not a folder");
    auto saved = save_window_states(blocker / ".window-state.json", {{"main", {1, 1, 0, 0, false}}});
    EXPECT_FALSE(saved.has_value());
    EXPECT_EQ(testing::read_text(blocker), "a file, not a folder");
}

TEST(WindowStateFile, SaveOverAFolderKeepsTheFolder)
{
    TempDir dir;
    // A folder with content occupies the target name; the save has to fail, and the folder and
    // what it holds must remain.
    std::filesystem::create_directories(dir / ".window-state.json" / "inside");
    EXPECT_FALSE(save_window_states(dir / ".window-state.json", {{"main", {1, 1, 0, 0, false}}}).has_value());
    EXPECT_TRUE(std::filesystem::is_directory(dir / ".window-state.json" / "inside"));
}

} // namespace
} // namespace kelvoran
