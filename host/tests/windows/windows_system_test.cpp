// The Windows clock, command-line splitting and known folders.

#include "host/file_rules.h"
#include "host/system/arguments.h"
#include "host/system/clock.h"
#include "host/system/known_folders.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace kelvoran {
namespace {

TEST(WindowsClock, ConvertsSystemTimeToMillisecondsSince1970)
{
    struct Case {
        std::uint64_t ticks; // 100 ns since 1601
        std::uint64_t expected;
    };
    // Each case is an offset from the tick count at the start of 1970, and one millisecond is
    // 10,000 ticks.
    constexpr std::uint64_t epoch = system::kFiletimeUnixEpoch;
    // Example: 12,345,678 ticks past the epoch divided by 10,000 is 1234.5678, which truncates to
    // 1234; times before the epoch, even 0, answer 0 instead of wrapping.
    const std::vector<Case> cases = {
        {0, 0},
        {epoch - 1, 0},          // before 1970
        {epoch, 0},              // the epoch itself
        {epoch + 9'999, 0},      // less than a millisecond: dropped
        {epoch + 10'000, 1},
        {epoch + 12'345'678, 1234},
        {epoch + 17'000'000'000'000'000ULL, 1'700'000'000'000ULL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(system::unix_ms_from_filetime(c.ticks), c.expected) << c.ticks;

    // The live clock reads a time after 2020.
    EXPECT_GT(system::wall_clock_ms(), 1'577'836'800'000ULL);
}

TEST(WindowsArguments, SplitsTheCommandLineLikeTheSystem)
{
    struct Case {
        std::wstring line;
        std::vector<std::wstring> expected;
    };
    // Backslashes are literal except before a quote: 2n of them give n and then the quote toggles
    // quoting, while 2n+1 give n plus a literal quote. So a\\"b c" gives a\b c.
    const std::vector<Case> cases = {
        {LR"(app.exe a.hwp b.hwp)", {L"app.exe", L"a.hwp", L"b.hwp"}},
        {LR"("C:\Program Files\app.exe" "my report.hwp")", {L"C:\\Program Files\\app.exe", L"my report.hwp"}},
        {LR"(app.exe C:\docs\ "")", {L"app.exe", L"C:\\docs\\", L""}},
        {LR"(app.exe a\\"b c" d)", {L"app.exe", L"a\\b c", L"d"}},  // 2n backslashes + quote
        {LR"(app.exe a\"b)", {L"app.exe", L"a\"b"}},                 // escaped quote
        {LR"(app.exe \\server\share\x.hwp)", {L"app.exe", L"\\\\server\\share\\x.hwp"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(system::split_command_line(c.line), c.expected);

    // The test's own command line must split into at least the program path.
    auto own = system::process_arguments();
    ASSERT_FALSE(own.empty());
    EXPECT_TRUE(own[0].ends_with(L".exe"));
}

TEST(WindowsKnownFolders, AnswerAbsoluteFolders)
{
    // Both folders must resolve and be absolute, and they must differ, so one cannot stand in for
    // the other.
    for (auto folder : {system::roaming_app_data_dir(), system::documents_dir()}) {
        ASSERT_TRUE(folder);
        EXPECT_TRUE(folder->is_absolute()) << folder->string();
    }
    EXPECT_NE(*system::roaming_app_data_dir(), *system::documents_dir());
}

} // namespace
} // namespace kelvoran
