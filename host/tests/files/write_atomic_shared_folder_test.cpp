// write_atomic in a folder that others can write into, and on the edges of what a file system
// allows: whatever someone put at the temporary name, the private temporary file, a write that
// fails halfway, names close to the length limit, and targets the user may not write.

#include "host/file_rules.h"
#include "host/system/folder.h"
#include "support/child_process.h"
#include "support/deadline.h"
#include "support/system_facts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <iostream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvoran {
namespace {

using testing::bytes_of;
using testing::read_text;
using testing::system_error_text;
using testing::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path temporary_of(const fs::path& target) { return fs::path(target) += kTemporarySuffix; }

bool nothing_at(const fs::path& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::not_found;
}

// Every name in the folder, for telling that nothing was left behind.
std::set<std::string> names_in(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(system::to_utf8(entry.path().filename()));
    return names;
}

// What someone who may write into the folder could put at the temporary name. Each plants its
// entry at `temporary` and answers why not when this system cannot have it.
struct Planted {
    std::string what;
    std::function<std::optional<std::string>(const fs::path& temporary, const fs::path& victim)> plant;
};

std::vector<Planted> planted_entries()
{
    std::vector<Planted> cases = {
        {"a link to another file",
         [](const fs::path& temporary, const fs::path& victim) { return testing::make_link(victim, temporary); }},
        {"a hard link to another file",
         [](const fs::path& temporary, const fs::path& victim) -> std::optional<std::string> {
             std::error_code error;
             fs::create_hard_link(victim, temporary, error);
             if (error)
                 return "cannot make a hard link here: " + error.message();
             return std::nullopt;
         }},
        {"a dangling link",
         [](const fs::path& temporary, const fs::path& victim) {
             return testing::make_link(victim.parent_path() / "nowhere", temporary);
         }},
        {"a link to a folder",
         [](const fs::path& temporary, const fs::path& victim) {
             fs::create_directories(victim.parent_path() / "elsewhere");
             return testing::make_link(victim.parent_path() / "elsewhere", temporary);
         }},
        {"a read-only leftover",
         [](const fs::path& temporary, const fs::path&) -> std::optional<std::string> {
             std::ofstream(temporary) << "an earlier, longer leftover";
             fs::permissions(temporary, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return std::nullopt;
         }},
    };
#ifndef _WIN32
    cases.push_back({"a FIFO", [](const fs::path& temporary, const fs::path&) -> std::optional<std::string> {
                         if (::mkfifo(temporary.c_str(), 0666) != 0)
                             return std::string("cannot make a FIFO here");
                         return std::nullopt;
                     }});
#endif
    return cases;
}

#ifndef _WIN32
// Opens and closes the other end of a FIFO, which lets a writer that waits for a reader go on.
void open_the_other_end(const fs::path& fifo)
{
    int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
}
#else
void open_the_other_end(const fs::path&) {}
#endif

TEST(WriteAtomicInASharedFolder, WhateverStandsAtTheTemporaryNameIsRemovedWithoutFollowingIt)
{
    for (const auto& c : planted_entries()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        auto victim = dir.write("victim.txt", "someone else's file");
        auto target = dir.write("report.hwp", "old");
        if (auto why = c.plant(temporary_of(target), victim)) {
            std::cout << "[ SKIPPED case ] " << c.what << ": " << *why << "\n";
            continue;
        }

        auto written = testing::finishes_within<std::expected<void, std::string>>(
            10s, [&] { return write_atomic(target, bytes_of("new")); },
            [&] { open_the_other_end(temporary_of(target)); });
        EXPECT_TRUE(written.in_time) << "the save waited on what stood at the temporary name";
        ASSERT_TRUE(written.value) << written.value.error();

        EXPECT_EQ(fs::symlink_status(target).type(), fs::file_type::regular) << "the document itself";
        EXPECT_EQ(read_text(target), "new");
        EXPECT_EQ(fs::hard_link_count(target), 1u);
        EXPECT_EQ(read_text(victim), "someone else's file");
        EXPECT_EQ(fs::hard_link_count(victim), 1u);
        EXPECT_TRUE(nothing_at(temporary_of(target)));
        if (fs::exists(dir / "elsewhere")) {
            EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
        }
    }
}

// Names of 243 to 255 bytes (or UTF-16 units) leave no room for the usual suffix.
TEST(WriteAtomicInASharedFolder, ANameTooLongForTheUsualTemporaryNameIsStillSaved)
{
    std::vector<std::string> names = {std::string(242, 'a') + ".hwp", std::string(251, 'b') + ".hwp"};
#ifndef _WIN32
    // Eighty Hangul syllables: 240 bytes of UTF-8, 244 with the extension.
    std::string hangul;
    for (int i = 0; i < 80; ++i)
        hangul += "한";
    names.push_back(hangul + ".hwp");
#endif
    for (const auto& name : names) {
        SCOPED_TRACE(name.size());
        TempDir dir;
        auto target = dir / name;
        ASSERT_TRUE(write_atomic(target, bytes_of("first"))) << "a new file";
        auto replaced = write_atomic(target, bytes_of("second"));
        ASSERT_TRUE(replaced) << replaced.error();
        EXPECT_EQ(read_text(target), "second");
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{name}) << "nothing left beside it";
    }
}

TEST(TemporaryName, IsTheUsualOneWheneverItFitsAndAShorterOneOfTheProgramsOwnOtherwise)
{
    const auto native = [](std::string_view text) { return system::path_from_utf8(text).native(); };
    const auto suffix = native(kTemporarySuffix);

    EXPECT_EQ(temporary_name(native("report.hwp"), 255), native("report.hwp.kelvoran-tmp"));
    const std::string fits(255 - kTemporarySuffix.size(), 'x');
    EXPECT_EQ(temporary_name(native(fits), 255), native(fits + ".kelvoran-tmp"));

    // Two long names that differ only at their end get different temporary names.
    const std::string long_a = std::string(240, 'a') + "1.hwp";
    const std::string long_b = std::string(240, 'a') + "2.hwp";
    const auto a = temporary_name(native(long_a), 255);
    const auto b = temporary_name(native(long_b), 255);
    EXPECT_NE(a, b);
    for (const auto& name : {a, b}) {
        EXPECT_LE(name.size(), 255u);
        EXPECT_TRUE(name.ends_with(suffix));
        EXPECT_TRUE(name.starts_with(native(std::string(200, 'a'))));
    }
    EXPECT_EQ(a, temporary_name(native(long_a), 255)) << "the same name every time";

#ifndef _WIN32
    // Cut between characters, never inside one.
    std::string hangul;
    for (int i = 0; i < 80; ++i)
        hangul += "한";
    const auto shorter = temporary_name(hangul + ".hwp", 255);
    EXPECT_LE(shorter.size(), 255u);
    EXPECT_TRUE(system::to_utf8_exact(shorter)) << "valid UTF-8";
    EXPECT_TRUE(shorter.starts_with("한한한"));
#endif
}

#ifndef _WIN32
mode_t mode_of(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Another user of the machine may read whatever the folder lets them; a private document must
// stay private while its new contents are written.
TEST(WriteAtomicInASharedFolder, TheTemporaryFileIsPrivateUntilItTakesTheTargetsPermissions)
{
    TempDir dir;
    auto target = dir.write("private.hwp", "old");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const auto temporary = temporary_of(target);
    const std::vector<std::uint8_t> contents(64 * 1024 * 1024, 0x5A);

    for (int round = 0; round < 3; ++round) {
        std::atomic<bool> done = false;
        std::set<mode_t> seen;
        std::thread watcher([&] {
            while (!done) {
                struct stat info {};
                if (::lstat(temporary.c_str(), &info) == 0)
                    seen.insert(info.st_mode & 07777);
            }
        });
        auto written = write_atomic(target, contents);
        done = true;
        watcher.join();
        ASSERT_TRUE(written) << written.error();
        if (seen.empty())
            continue; // the write was over before the watcher looked
        for (mode_t mode : seen)
            EXPECT_EQ(mode & 077, 0u) << "the temporary file was open to others: " << std::oct << mode;
        EXPECT_EQ(mode_of(target), 0600u);
        return;
    }
    GTEST_SKIP() << "the temporary file never stood long enough to be seen";
}

TEST(WriteAtomicInASharedFolder, TheReplacementKeepsTheTargetsOwnerWhereTheSystemLetsIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    TempDir dir;
    auto target = dir.write("theirs.hwp", "old");
    ASSERT_EQ(::chown(target.c_str(), testing::kUnprivilegedId, testing::kUnprivilegedId), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(write_atomic(target, bytes_of("new")));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, testing::kUnprivilegedId);
    EXPECT_EQ(info.st_gid, testing::kUnprivilegedId);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// The disk fills up, or a file-size limit binds, in the middle of the write.
TEST(WriteAtomicInASharedFolder, AWriteThatFailsHalfwayRemovesItsTemporaryFile)
{
    TempDir dir;
    auto target = dir.write("report.hwp", "old");
    auto failure = testing::in_child([&]() -> std::string {
        ::signal(SIGXFSZ, SIG_IGN); // the write answers EFBIG instead of the signal ending the process
        rlimit limit{64 * 1024, 64 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "cannot limit the file size";
        const std::vector<std::uint8_t> big(1024 * 1024, 1);
        auto written = write_atomic(target, big);
        if (written)
            return "a write past the limit succeeded";
        if (written.error() != "파일을 쓰지 못했어요: " + system_error_text(EFBIG))
            return "message: " + written.error();
        return "";
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(read_text(target), "old");
    EXPECT_TRUE(nothing_at(temporary_of(target))) << "the partial temporary file keeps the disk full";
}

// A document marked read-only, by its owner (0444) or because it belongs to someone else.
TEST(WriteAtomicInASharedFolder, ATargetTheUserMayNotWriteIsRefusedAndLeftAlone)
{
    const std::string refused = "파일을 쓰지 못했어요: " + system_error_text(EACCES);
    {
        TempDir dir;
        auto target = dir.write("read-only.hwp", "old");
        ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
        auto result = write_atomic(target, bytes_of("new"));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), refused);
        EXPECT_EQ(read_text(target), "old");
        EXPECT_EQ(mode_of(target), 0444u);
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"read-only.hwp"});
    }
    {
        // A folder everyone may write into, holding a file only its owner may write.
        TempDir dir;
        testing::open_folder_to_everyone(dir.path());
        auto theirs = dir.write("theirs.hwp", "old");
        ASSERT_EQ(::chmod(theirs.c_str(), 0644), 0);
        const bool root = ::geteuid() == 0;
        auto answer = testing::without_privileges([&]() -> std::string {
            if (!root)
                return "";
            auto result = write_atomic(theirs, bytes_of("new"));
            if (result)
                return "another user's file was replaced";
            return result.error() == refused ? "" : "message: " + result.error();
        });
        EXPECT_EQ(answer, "");
        EXPECT_EQ(read_text(theirs), "old");
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"theirs.hwp"});
    }
}
#endif

} // namespace
} // namespace kelvoran
