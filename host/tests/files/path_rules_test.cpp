/*
 * Tests the path helpers: error texts, canonicalizing, turning native text into UTF-8, the
 * verbatim prefix, extensions and judging a document path. Each test builds its files in a fresh
 * TempDir. When links cannot be made, make_link answers a reason and the test is skipped rather
 * than failed. Expected values come from canonical_form and system_error_text, so they read as the
 * running system would put them, instead of being fixed strings.
 */
#include "host/file_rules.h"
#include "host/system/text.h"
#include "support/system_facts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelvoran {
namespace {

using testing::by_system;
using testing::canonical_form;
using testing::make_link;
using testing::system_error_text;
using testing::TempDir;
using testing::with_invalid_unit;
namespace fs = std::filesystem;

// The text is the system's own message followed by " (os error N)", where N is the raw code.
TEST(ErrorText, IsTheSystemMessageWithItsCode)
{
#ifdef _WIN32
    // Windows words its messages by its version and language, and ends them with a line break.
    for (int code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED}) {
        const std::string text = error_text(std::error_code(code, std::system_category()));
        EXPECT_EQ(text, system_error_text(code));
        EXPECT_TRUE(text.ends_with(". (os error " + std::to_string(code) + ")")) << text;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        // A bare suffix with no message before it must fail.
        EXPECT_GT(text.size(), std::string(" (os error 5)").size()) << "no message at all";
    }
#else
    // These expected strings assume ENOENT is 2 and EISDIR is 21, as on Linux.
    EXPECT_EQ(error_text(std::error_code(ENOENT, std::system_category())), "No such file or directory (os error 2)");
    EXPECT_EQ(error_text(std::error_code(EISDIR, std::system_category())), "Is a directory (os error 21)");
#endif
}

TEST(Canonicalize, ResolvesLinksToTheCanonicalPath)
{
    TempDir dir;
    auto real = dir.write("real/a.hwp", "x");
    // make_link answers a reason only when the system refuses the link; a failure here skips the
    // test and says why.
    if (auto why = make_link(dir / "real", dir / "alias"))
        GTEST_SKIP() << *why;

    // The "." and the "alias" link must both disappear from the answer.
    auto resolved = canonicalize(dir / "alias" / "." / "a.hwp");
    ASSERT_TRUE(resolved) << resolved.error();
    EXPECT_EQ(*resolved, canonical_form(real));
    EXPECT_TRUE(resolved->is_absolute());
}

TEST(Canonicalize, AMissingPathAnswersTheSystemsErrorText)
{
    TempDir dir;
    auto missing = canonicalize(dir / "nothing.hwp");
    ASSERT_FALSE(missing);
    // by_system chooses ENOENT or the Windows not-found code by platform, so one expectation
    // serves both.
    EXPECT_EQ(missing.error(), system_error_text(by_system(ENOENT, testing::windows_error::kFileNotFound)));
}

TEST(Canonicalize, RefusesAPathWithANulInsteadOfResolvingItsPrefix)
{
    TempDir dir;
    dir.write("a", "an unrelated file");
    // The path is "<dir>/a", then a NUL, then ".hwp". A resolver that stopped at the NUL would
    // resolve the existing file "a", so success here would mean the prefix was used.
    fs::path::string_type with_nul = (dir / "a").native();
    with_nul += fs::path::value_type{};
    with_nul += fs::path(".hwp").native();
    auto result = canonicalize(fs::path(with_nul));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kNulInPathText);
    // validate_document_path has no rejection of its own for a NUL, so it reports Missing.
    EXPECT_EQ(validate_document_path(fs::path(with_nul)).error(), PathRejection::Missing);
}

TEST(OsToString, ReplacesEachIllFormedSequenceWithOneReplacementCharacter)
{
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string input;
        std::string expected;
    };
    // Cases include a truncated "\xE3\x80", which is a valid start cut short and gives one U+FFFD.
    // "\xC0\xAF" gives two, because C0 can never begin a sequence, so each byte is replaced on its
    // own.
    const std::vector<Case> cases = {
        {"/home/user/report.hwp", "/home/user/report.hwp"},
        {"/문서/보고서.hwp", "/문서/보고서.hwp"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},     // four-byte sequence
        {"a\xFF" "b", "a" + fffd + "b"},              // byte that never starts a sequence
        {"\x80", fffd},                               // lone continuation byte
        {"\xE3\x80", fffd},                           // truncated sequence: one replacement
        {"\xE3\x80z", fffd + "z"},
        {"\xC0\xAF", fffd + fffd},                    // overlong lead: each byte on its own
        {"\xED\xA0\x80", fffd + fffd + fffd},         // encoded surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // above U+10FFFF
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os_to_string(c.input), c.expected) << c.input;
}

TEST(StripVerbatim, DropsThePrefixOfADrivePathOnly)
{
    struct Case {
        fs::path input;
        std::string expected;
    };
    // Only a "\\?\" followed by a drive letter and colon is removed. UNC forms and prefixes too
    // short to hold a drive are kept whole. Text that is not valid Unicode comes out with U+FFFD
    // in its place.
    const auto path = system::path_from_utf8;
    const std::vector<Case> cases = {
        {path(R"(\\?\C:\Users\me\report.hwp)"), R"(C:\Users\me\report.hwp)"},
        {path(R"(\\?\UNC\server\share\report.hwp)"), R"(\\?\UNC\server\share\report.hwp)"},
        {path(R"(\\?\C)"), R"(\\?\C)"}, // the prefix and a single character
        {path(R"(\\?\)"), R"(\\?\)"},
        {path(R"(C:\report.hwp)"), R"(C:\report.hwp)"},
        {path("/home/me/report.hwp"), "/home/me/report.hwp"},
        {path("/home/me/보고서.hwp"), "/home/me/보고서.hwp"},
        {with_invalid_unit("/home/me/", ".hwp"), "/home/me/\xEF\xBF\xBD.hwp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strip_verbatim(c.input), c.expected) << c.expected;
}

TEST(LowerExtension, FollowsTheLastDotOfTheFileName)
{
    struct Case {
        fs::path path;
        std::optional<std::string> expected;
    };
    const auto path = system::path_from_utf8;
    // The extension is what follows the last dot of the file name, lowered in ASCII only. It is
    // nullopt when there is no dot or the only dot leads, and "" when the name ends in a dot, as
    // with "report." and "...".
    const std::vector<Case> cases = {
        {path("report.HWPX"), "hwpx"},
        {path("dir/report.hWp"), "hwp"},
        {path("archive.tar.GZ"), "gz"},
        {path("/a.b/report"), std::nullopt}, // the dot is in a folder, not the file name
        {path(".hwp"), std::nullopt},        // the only dot is the first character
        {path("report"), std::nullopt},
        {path("report."), ""},
        {path("..."), ""},
        {path("dir/"), std::nullopt},
        {path("/"), std::nullopt},
        {path("dir/.."), std::nullopt},
        {with_invalid_unit("name.", ""), std::nullopt},       // not valid Unicode
        {with_invalid_unit("name.hw", ""), std::nullopt},
        {path("name.\xC3\x84" "B"), "\xC3\x84" "b"}, // only ASCII letters are lowered
    };
    for (const auto& c : cases)
        EXPECT_EQ(lower_extension(c.path), c.expected) << system::to_utf8(c.path);
}

TEST(IsDocumentPath, AcceptsHwpAndHwpxInAnyCase)
{
    for (const char* path : {"a.hwp", "a.HWP", "dir/a.Hwpx", "a.txt.hwp"})
        EXPECT_TRUE(is_document_path(path)) << path;
    // "a.hwp/" has an empty file name, and ".hwpx" is a leading-dot name with no extension, so
    // neither counts.
    for (const char* path : {"a.txt", "a.hwp.txt", "a.pdf", "a.", "hwp", ".hwpx", "a.hwpxx", "a.hwp/"})
        EXPECT_FALSE(is_document_path(path)) << path;
}

TEST(EnsureExtension, AppendsUnlessTheExtensionIsAlreadyThere)
{
    struct Case {
        std::string path;
        std::string extension;
        std::string expected;
    };
    // The extension is compared without case and only against the last one, so "report.hwpx" with
    // "hwp" still gets ".hwp" appended.
    const std::vector<Case> cases = {
        {"report.txt", "hwp", "report.txt.hwp"},
        {"report.HWP", "hwp", "report.HWP"},
        {"report", "pdf", "report.pdf"},
        {"/docs/report.hwpx", "hwp", "/docs/report.hwpx.hwp"},
        {"/a.b/report", "hwpx", "/a.b/report.hwpx"},
        {"/docs/", "hwp", "/docs/.hwp"}, // no file name: the empty name gets the extension
    };
    for (const auto& c : cases)
        EXPECT_EQ(ensure_extension(c.path, c.extension), fs::path(c.expected)) << c.path;
}

class ValidateDocumentPath : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(ValidateDocumentPath, AnswersTheCanonicalPathOfAnExistingDocument)
{
    auto file = dir.write("docs/보고서.HWPX", "x");
    // The ".." step is resolved away, and the upper-case HWPX extension is still accepted.
    auto result = validate_document_path(dir / "docs/../docs/보고서.HWPX");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, canonical_form(file));
}

TEST_F(ValidateDocumentPath, RefusesWhatIsNoDocumentOrMissing)
{
    dir.write("notes.txt", "x");
    fs::create_directory(dir / "folder.hwp");

    struct Case {
        std::string name;
        PathRejection expected;
    };
    // A folder with a document extension, or a path through a plain file, counts as Missing.
    // NotDocument is given only for an existing file with another extension.
    const std::vector<Case> cases = {
        {"notes.txt", PathRejection::NotDocument},
        {"missing.hwp", PathRejection::Missing},
        {"folder.hwp", PathRejection::Missing},
        {"notes.txt/inner.hwp", PathRejection::Missing},
    };
    for (const auto& c : cases) {
        auto result = validate_document_path(dir / c.name);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.expected) << c.name;
    }
}

TEST_F(ValidateDocumentPath, RefusesALinkToNoDocumentOrToNothing)
{
    auto text = dir.write("real.txt", "x");
    if (auto why = make_link(text, dir / "disguised.hwp"))
        GTEST_SKIP() << *why;
    // Links already worked for the first make_link, so this one must succeed rather than skip.
    ASSERT_EQ(make_link(dir / "gone.hwp", dir / "dangling.hwp"), std::nullopt);

    // A link named .hwp leading to a .txt file is judged by where it leads.
    EXPECT_EQ(validate_document_path(dir / "disguised.hwp").error(), PathRejection::NotDocument);
    // A link whose target does not exist counts as Missing, whatever its own name.
    EXPECT_EQ(validate_document_path(dir / "dangling.hwp").error(), PathRejection::Missing);
}

TEST_F(ValidateDocumentPath, FollowsALinkToADocument)
{
    auto real = dir.write("real.hwpx", "x");
    if (auto why = make_link(real, dir / "shortcut.hwp"))
        GTEST_SKIP() << *why;
    // The answer is the canonical path of real.hwpx, not the link's own .hwp name.
    auto result = validate_document_path(dir / "shortcut.hwp");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, canonical_form(real));
}

} // namespace
} // namespace kelvoran
