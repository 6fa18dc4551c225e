/*
 * Tests write_atomic, which puts bytes at a target path by way of a temporary sibling whose name
 * is the target's plus kTemporarySuffix. On success the target holds exactly the new bytes and no
 * temporary is left. A replaced target keeps its permission bits but gets a new inode, so it was
 * swapped in by a rename rather than rewritten in place. On failure the error text says which
 * stage failed (writing the temporary or renaming it), and both the target and any unrelated file
 * are left as they were. Each test gets a fresh TempDir from the fixture.
 */
#include "host/file_rules.h"
#include "support/system_facts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvoran {
namespace {

using testing::by_system;
using testing::bytes_of;
using testing::read_text;
using testing::system_error_text;
using testing::TempDir;
namespace windows_error = testing::windows_error;
namespace fs = std::filesystem;

#ifndef _WIN32 // Linux modes; the Windows attributes have cases of their own
// A failed stat becomes a non-fatal expectation that names the path. It then returns the
// zero-filled struct, so a later mode comparison fails instead of reading garbage.
struct stat info_of(const fs::path& path)
{
    struct stat info{};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

#endif

// The copy is needed because target is const, and += appends the suffix to the last name itself
// (report.hwp plus the suffix), whereas / would add it as a new path component.
fs::path temporary_of(const fs::path& target) { return fs::path(target) += kTemporarySuffix; }

class WriteAtomic : public ::testing::Test {
protected:
    TempDir dir;
};

#ifndef _WIN32
TEST_F(WriteAtomic, CreatesANewTargetWithTheDefaultMode)
{
    auto target = dir / "report.hwp";
    ASSERT_TRUE(write_atomic(target, bytes_of("new document")));

    EXPECT_EQ(read_text(target), "new document");
    EXPECT_FALSE(fs::exists(temporary_of(target)));
    // A file created the ordinary way in the same folder shows the default mode.
    auto reference = dir.write("reference", "");
    // The 07777 mask drops the file-type bits and keeps permission and special bits. Comparing
    // with a file created normally in the same folder absorbs whatever umask the process has.
    EXPECT_EQ(info_of(target).st_mode & 07777, info_of(reference).st_mode & 07777);
}

TEST_F(WriteAtomic, ReplacesAnExistingTargetInOneRenameKeepingItsMode)
{
    // Every iteration rewrites report.hwp and sets its mode with chmod, so each mode is checked on
    // a target that already exists.
    for (mode_t mode : {0600, 0640, 0755}) {
        SCOPED_TRACE(mode);
        auto target = dir.write("report.hwp", "the old, longer contents of the document");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        // The old contents are longer than "new", so a leftover tail would also show if the file
        // were overwritten in place. A changed inode shows that a different file took the name.
        const auto old_inode = info_of(target).st_ino;

        ASSERT_TRUE(write_atomic(target, bytes_of("new")));

        EXPECT_EQ(read_text(target), "new");
        EXPECT_EQ(info_of(target).st_mode & 07777, mode);
        EXPECT_NE(info_of(target).st_ino, old_inode); // a new file took its place
        EXPECT_FALSE(fs::exists(temporary_of(target)));
    }
}

#endif

TEST_F(WriteAtomic, WritesEveryByte)
{
    // The size is 3 MiB plus 17, so it is not a multiple of any power-of-two chunk. The i / 4096
    // term shifts the pattern in each 4 KiB block: byte 1 is 31, and byte 4096 is (126976 + 1) mod
    // 256 = 1. A chunk written twice or out of place therefore differs.
    std::vector<std::uint8_t> bytes(3 * 1024 * 1024 + 17);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 4096);
    auto target = dir / "big.hwpx";
    ASSERT_TRUE(write_atomic(target, bytes));
    auto text = read_text(target);
    ASSERT_EQ(text.size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const std::uint8_t*>(text.data())));

    // An empty span must still replace the 3 MiB file and leave a zero-length target.
    ASSERT_TRUE(write_atomic(target, {}));
    EXPECT_EQ(read_text(target), "");
}

TEST_F(WriteAtomic, AFailedTemporaryWriteLeavesTheTargetUntouched)
{
    dir.write("plain.txt", "a regular file");
    auto existing = dir.write("kept.hwp", "kept");
    // A folder sitting at the temporary's path makes creating the temporary fail, which gives
    // EISDIR on Linux and access denied on Windows.
    fs::create_directory(temporary_of(existing)); // the temporary file cannot be made

    struct Case {
        fs::path target;
        int code;
    };
    // Each case fails while the temporary is being made: its name is a folder, its parent folder
    // is missing, or its parent is a regular file. by_system picks the errno or the Windows code
    // for the platform running the test.
    const std::vector<Case> cases = {
        {existing, by_system(EISDIR, windows_error::kAccessDenied)},
        {dir / "no-such-folder" / "report.hwp", by_system(ENOENT, windows_error::kPathNotFound)},
        {dir / "plain.txt" / "report.hwp", by_system(ENOTDIR, windows_error::kPathNotFound)},
    };
    for (const auto& c : cases) {
        auto result = write_atomic(c.target, bytes_of("new"));
        ASSERT_FALSE(result) << c.target;
        EXPECT_EQ(result.error(), "파일을 쓰지 못했어요: " + system_error_text(c.code));
    }
    // Neither the existing target nor the regular file standing in as a parent may have been
    // changed by the failed writes.
    EXPECT_EQ(read_text(existing), "kept");
    EXPECT_EQ(read_text(dir / "plain.txt"), "a regular file");
}

TEST_F(WriteAtomic, RefusesAPathWithANulInsteadOfWritingItsPrefix)
{
    auto prefix = dir.write("report", "untouched");
    // The path is "report", then a NUL, then ".hwp". A C-string API would stop at the NUL and
    // write "report", so write_atomic must refuse the path instead. The test then checks that
    // "report" and its temporary are untouched.
    auto result = write_atomic(fs::path((fs::path(prefix) += fs::path::value_type{}) += ".hwp"), bytes_of("new"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "파일을 쓰지 못했어요: " + std::string(kNulInPathText));
    EXPECT_EQ(read_text(prefix), "untouched");
    EXPECT_FALSE(fs::exists(temporary_of(prefix)));
}

TEST_F(WriteAtomic, AFailedRenameRemovesTheTemporaryFileAndLeavesTheTargetAsItWas)
{
    // A non-empty folder cannot be replaced by a file.
    auto target = dir / "report.hwp";
    // The nested name makes report.hwp a folder holding one file, so the temporary can be written
    // but the rename over the non-empty folder fails.
    auto inner = dir.write("report.hwp/inner.txt", "inside");

    auto result = write_atomic(target, bytes_of("new"));
    ASSERT_FALSE(result);
    // This prefix differs from the one used when writing the temporary fails, so the message shows
    // that the rename stage failed.
    EXPECT_EQ(result.error(), "파일을 바꿔 넣지 못했어요: " + system_error_text(by_system(EISDIR, windows_error::kAccessDenied)));
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(read_text(inner), "inside");
    // Exactly one entry remains, so the temporary was neither renamed into the folder nor left
    // inside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(temporary_of(target)));
}

TEST_F(WriteAtomic, TruncatesAndRewritesALeftoverTemporaryFile)
{
    auto target = dir.write("report.hwp", "old");
    // The hand-written name is the one temporary_of gives for report.hwp. The leftover is longer
    // than "new", so the target would show a stale tail if the temporary were reopened without
    // truncation.
    dir.write("report.hwp.kelvoran-tmp", "a much longer leftover of an earlier failed write");

    ASSERT_TRUE(write_atomic(target, bytes_of("new")));
    EXPECT_EQ(read_text(target), "new");
    EXPECT_FALSE(fs::exists(temporary_of(target)));
}

} // namespace
} // namespace kelvoran
