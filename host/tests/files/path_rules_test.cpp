#include "host/file_rules.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace kelvoran {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

TEST(ErrorText, IsTheSystemMessageWithItsCode)
{
    EXPECT_EQ(error_text(std::error_code(ENOENT, std::system_category())), "No such file or directory (os error 2)");
    EXPECT_EQ(error_text(std::error_code(EISDIR, std::system_category())), "Is a directory (os error 21)");
}

TEST(Canonicalize, ResolvesLinksAndAnswersTheErrorTextOfAMissingPath)
{
    TempDir dir;
    auto real = dir.write("real/a.hwp", "x");
    fs::create_directory_symlink(dir / "real", dir / "alias");

    auto resolved = canonicalize(dir / "alias" / "." / "a.hwp");
    ASSERT_TRUE(resolved) << resolved.error();
    EXPECT_EQ(*resolved, fs::canonical(real));
    EXPECT_TRUE(resolved->is_absolute());

    auto missing = canonicalize(dir / "nothing.hwp");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST(Canonicalize, RefusesAPathWithANulInsteadOfResolvingItsPrefix)
{
    TempDir dir;
    dir.write("a", "an unrelated file");
    fs::path::string_type with_nul = (dir / "a").native();
    with_nul += fs::path::value_type{};
    with_nul += fs::path(".hwp").native();
    auto result = canonicalize(fs::path(with_nul));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kNulInPathText);
    EXPECT_EQ(validate_document_path(fs::path(with_nul)).error(), PathRejection::Missing);
}

TEST(OsToString, ReplacesEachIllFormedSequenceWithOneReplacementCharacter)
{
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string input;
        std::string expected;
    };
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
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {R"(\\?\C:\Users\me\report.hwp)", R"(C:\Users\me\report.hwp)"},
        {R"(\\?\UNC\server\share\report.hwp)", R"(\\?\UNC\server\share\report.hwp)"},
        {R"(\\?\C)", R"(\\?\C)"}, // the prefix and a single character
        {R"(\\?\)", R"(\\?\)"},
        {R"(C:\report.hwp)", R"(C:\report.hwp)"},
        {"/home/me/report.hwp", "/home/me/report.hwp"},
        {"/home/me/\xFF.hwp", "/home/me/\xEF\xBF\xBD.hwp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strip_verbatim(fs::path(c.input)), c.expected) << c.input;
}

TEST(LowerExtension, FollowsTheLastDotOfTheFileName)
{
    struct Case {
        std::string path;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"report.HWPX", "hwpx"},
        {"dir/report.hWp", "hwp"},
        {"archive.tar.GZ", "gz"},
        {"/a.b/report", std::nullopt}, // the dot is in a folder, not the file name
        {".hwp", std::nullopt},        // the only dot is the first character
        {"report", std::nullopt},
        {"report.", ""},
        {"...", ""},
        {"dir/", std::nullopt},
        {"/", std::nullopt},
        {"dir/..", std::nullopt},
        {"name.\xFF", std::nullopt},         // not valid Unicode
        {"name.\xC3\x84" "B", "\xC3\x84" "b"}, // only ASCII letters are lowered
    };
    for (const auto& c : cases)
        EXPECT_EQ(lower_extension(fs::path(c.path)), c.expected) << c.path;
}

TEST(IsDocumentPath, AcceptsHwpAndHwpxInAnyCase)
{
    for (const char* path : {"a.hwp", "a.HWP", "dir/a.Hwpx", "a.txt.hwp"})
        EXPECT_TRUE(is_document_path(path)) << path;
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
    auto result = validate_document_path(dir / "docs" / ".." / "docs" / "보고서.HWPX");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, fs::canonical(file));
}

TEST_F(ValidateDocumentPath, RefusesWhatIsNoDocumentOrMissing)
{
    dir.write("notes.txt", "x");
    fs::create_directory(dir / "folder.hwp");
    dir.write("real.txt", "x");
    fs::create_symlink(dir / "real.txt", dir / "disguised.hwp");
    fs::create_symlink(dir / "gone.hwp", dir / "dangling.hwp");

    struct Case {
        std::string name;
        PathRejection expected;
    };
    const std::vector<Case> cases = {
        {"notes.txt", PathRejection::NotDocument},
        {"missing.hwp", PathRejection::Missing},
        {"folder.hwp", PathRejection::Missing},
        {"disguised.hwp", PathRejection::NotDocument}, // a link named .hwp leading to a .txt file
        {"dangling.hwp", PathRejection::Missing},
        {"notes.txt/inner.hwp", PathRejection::Missing},
    };
    for (const auto& c : cases) {
        auto result = validate_document_path(dir / c.name);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.expected) << c.name;
    }
}

TEST_F(ValidateDocumentPath, FollowsALinkToADocument)
{
    auto real = dir.write("real.hwpx", "x");
    fs::create_symlink(real, dir / "shortcut.hwp");
    auto result = validate_document_path(dir / "shortcut.hwp");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, fs::canonical(real));
}

} // namespace
} // namespace kelvoran
