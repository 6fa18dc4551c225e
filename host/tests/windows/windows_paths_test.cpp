// Windows forms of the file rules: extended-length canonical paths, UTF-16 names, attributes.

#include "host/file_rules.h"
#include "host/system/folder.h"
#include "host/system/text.h"
#include "lifecycle/routing.h"
#include "support/system_facts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <windows.h>

namespace kelvoran {
namespace {

using testing::bytes_of;
using testing::read_text;
using testing::TempDir;
namespace fs = std::filesystem;

TEST(WindowsCanonical, AnswersTheExtendedLengthFormAndItsDisplayPath)
{
    TempDir dir;
    auto file = dir.path() / system::path_from_utf8("보고서.HWP");
    std::ofstream(file) << "x";
    auto canonical = validate_document_path(file);
    ASSERT_TRUE(canonical);
    const std::wstring& native = canonical->native();
    ASSERT_TRUE(native.starts_with(LR"(\\?\)")) << system::to_utf8(native);
    EXPECT_EQ(native[5], L':'); // a drive letter follows the prefix

    const std::string display = strip_verbatim(*canonical);
    EXPECT_EQ(display, system::to_utf8(native).substr(4));
    EXPECT_TRUE(display.ends_with("\\보고서.HWP")) << display;
    // A display path handed back by the page names the same file again.
    auto again = validate_document_path(system::path_from_utf8(display));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *canonical);
}

// The folder of a granted file is held only where its canonical path says: another spelling of
// it (here the letter case of one folder, which the file system ignores) is not the same path.
TEST(WindowsCanonical, AFolderIsHeldExactlyWhereItsCanonicalPathSays)
{
    TempDir dir;
    auto file = dir.write("Docs/a.hwp", "x");
    auto canonical = validate_document_path(file);
    ASSERT_TRUE(canonical);
    auto folder = system::open_canonical_folder(canonical->parent_path());
    ASSERT_TRUE(folder) << folder.error().error.message();
    EXPECT_EQ(folder->path(), canonical->parent_path());

    std::wstring other_case = canonical->parent_path().native();
    other_case.replace(other_case.size() - 4, 4, L"DOCS");
    auto respelled = system::open_canonical_folder(fs::path(other_case));
    ASSERT_FALSE(respelled);
    EXPECT_TRUE(respelled.error().displaced);

    auto not_a_folder = system::open_canonical_folder(*canonical);
    ASSERT_FALSE(not_a_folder);
    EXPECT_FALSE(not_a_folder.error().displaced);
}

TEST(WindowsNames, AnUnpairedSurrogateShowsAsTheReplacementCharacter)
{
    TempDir dir;
    std::wstring name = L"a";
    name += wchar_t(0xD800);
    name += L"b.hwp";
    const auto file = dir.path() / name;
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "the file system cannot store an unpaired surrogate in a name (Wine stores "
                        "names as UTF-8 on the host; error " << ::GetLastError() << ")";
    ::CloseHandle(handle);

    auto canonical = canonicalize(file);
    ASSERT_TRUE(canonical);
    EXPECT_TRUE(strip_verbatim(*canonical).ends_with("\\a\xEF\xBF\xBD" "b.hwp")) << strip_verbatim(*canonical);
    EXPECT_EQ(os_to_string(std::wstring_view(name)), "a\xEF\xBF\xBD" "b.hwp");
    // That display path names no file, so such a file is never opened as a document.
    EXPECT_EQ(validate_document_path(file).error(), PathRejection::Unnamable);
    // The extension itself is valid, so the name still counts as a document; an invalid
    // extension does not.
    EXPECT_TRUE(is_document_path(file));
    std::wstring bad_extension = L"x.hw";
    bad_extension += wchar_t(0xDC00);
    EXPECT_EQ(lower_extension(fs::path(bad_extension)), std::nullopt);
}

TEST(WindowsText, ConvertsBetweenUtf8AndUtf16)
{
    struct Case {
        std::wstring wide;
        std::string utf8;
    };
    const std::vector<Case> cases = {
        {L"", ""},
        {L"C:\\docs\\a.hwp", "C:\\docs\\a.hwp"},
        {L"\uD55C\uAE00", "한글"},
        {L"\U0001F600", "\xF0\x9F\x98\x80"}, // a surrogate pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(system::to_utf8(std::wstring_view(c.wide)), c.utf8);
        EXPECT_EQ(system::path_from_utf8(c.utf8).native(), c.wide);
    }
    // Invalid UTF-8 from the page is repaired, never thrown over.
    EXPECT_EQ(system::path_from_utf8("a\xFF.hwp").native(), L"a\uFFFD.hwp");
}

// A read-only file is one the user may not write. Windows would refuse the rename over it, Wine
// would do it; the writer refuses it itself before anything is written, so no system replaces it.
TEST(WindowsWriteAtomic, AReadOnlyTargetIsRefusedBeforeAnythingIsWritten)
{
    TempDir dir;
    auto target = dir.write("report.hwp", "old");
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));

    auto result = write_atomic(target, bytes_of("new"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "파일을 쓰지 못했어요: " + testing::system_error_text(ERROR_ACCESS_DENIED));
    EXPECT_EQ(read_text(target), "old");
    EXPECT_TRUE(::GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(fs::exists(fs::path(target) += kTemporarySuffix));
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsWriteAtomic, ReplacingATargetKeepsItsAttributes)
{
    TempDir dir;
    auto target = dir.write("report.hwp", "old");
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(write_atomic(target, bytes_of("new")));
    EXPECT_EQ(read_text(target), "new");
    EXPECT_TRUE(::GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(fs::exists(fs::path(target) += kTemporarySuffix));
}

TEST(WindowsJoin, ArgumentsJoinOntoTheFolderByTheSystemRule)
{
    struct Case {
        std::wstring argument;
        std::wstring expected;
    };
    const std::vector<Case> cases = {
        {L"a.hwp", L"C:\\docs\\a.hwp"},
        {L"D:\\x.hwp", L"D:\\x.hwp"},
        {L"D:x.hwp", L"D:x.hwp"},
        {L"\\\\server\\share\\x.hwp", L"\\\\server\\share\\x.hwp"},
        {L"\\y.hwp", L"C:\\y.hwp"},
        {L"", L"C:\\docs\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(system::to_utf8(std::wstring_view(c.argument)));
        auto joined = startup_paths(std::vector<std::wstring>{L"C:\\app\\kelvoran.exe", c.argument}, fs::path(L"C:\\docs"));
        ASSERT_EQ(joined.size(), 1u);
        EXPECT_EQ(joined[0].native(), c.expected);
        // A second launch hands its arguments over as text; they join the same way.
        auto second = second_instance_paths(std::vector<std::string>{"kelvoran.exe", system::to_utf8(std::wstring_view(c.argument))}, "C:\\docs");
        ASSERT_EQ(second.size(), 1u);
        EXPECT_EQ(second[0].native(), c.expected);
    }
    // A folder that already ends in a separator gets no second one.
    EXPECT_EQ(startup_paths(std::vector<std::wstring>{L"p", L"a.hwp"}, fs::path(L"C:\\"))[0].native(), L"C:\\a.hwp");
}

} // namespace
} // namespace kelvoran
