/*
 * Tests RecentStore, the recent-documents list kept in memory and mirrored to a JSON file. load
 * takes a path, or none for a memory-only list, and yields an empty list when the file is missing,
 * refused, unreadable or not a plain file of bounded size, leaving it untouched. Each later push,
 * clear, or remove that finds its key rewrites the whole file through a temporary file beside it.
 * push moves an entry to the front, drops older copies of its key and keeps ten; a failed write
 * keeps the change in memory.
 */
#include "recent/recent_store.h"
#include "support/deadline.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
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

using testing::read_text;
using testing::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// openedAt defaults to n, so entry(n) equals any other entry(n); a nonzero opened_at gives the
// same key and name with another time.
RecentEntry entry(int n, std::uint64_t opened_at = 0)
{
    std::string name = "doc" + std::to_string(n) + ".hwp";
    return {"/docs/" + name, name, opened_at ? opened_at : static_cast<std::uint64_t>(n)};
}

std::vector<std::string> keys_of(const RecentStore& store)
{
    std::vector<std::string> keys;
    for (const auto& e : store.entries)
        keys.push_back(e.key);
    return keys;
}

class RecentStoreFile : public ::testing::Test {
protected:
    TempDir dir;
    // The file sits in a folder that does not exist at first, so saves must create it.
    fs::path file = dir / "kelvoran" / "recent-documents.json";

    RecentStore store_with(const std::vector<RecentEntry>& entries)
    {
        dir.write("kelvoran/recent-documents.json", serialize_recent_entries(entries));
        return RecentStore::load(file);
    }
};

TEST(RecentStoreInMemory, WorksWithoutAFile)
{
    // With no path the store has nowhere to write; push, remove and contains work on the entries
    // alone.
    auto store = RecentStore::load(std::nullopt);
    EXPECT_TRUE(store.entries.empty());
    EXPECT_FALSE(store.path);
    store.push(entry(1));
    store.push(entry(2));
    EXPECT_EQ(keys_of(store), (std::vector<std::string>{"/docs/doc2.hwp", "/docs/doc1.hwp"}));
    EXPECT_TRUE(store.remove("/docs/doc1.hwp"));
    EXPECT_TRUE(store.contains("/docs/doc2.hwp"));
}

TEST_F(RecentStoreFile, AMissingFileIsAnEmptyListAndTheFirstChangeCreatesFolderAndFile)
{
    auto store = RecentStore::load(file);
    EXPECT_TRUE(store.entries.empty());
    EXPECT_EQ(store.path, file);
    // load does not create the folder; only the first change does.
    EXPECT_FALSE(fs::exists(file.parent_path()));

    store.push({"/docs/a.hwp", "a.hwp", 42});
    EXPECT_EQ(read_text(file), R"([{"key":"/docs/a.hwp","name":"a.hwp","openedAt":42}])");
    // After a successful save, the temporary file named with .kelvoran-tmp beside the target is
    // gone.
    EXPECT_FALSE(fs::exists(fs::path(file) += ".kelvoran-tmp"));
}

TEST_F(RecentStoreFile, ARefusedFileLoadsEmptyAndStaysUntilTheNextChange)
{
    // The leading byte-order mark makes the parser refuse the text.
    const std::string refused = "\xEF\xBB\xBF" R"([{"key":"/docs/a.hwp","name":"a.hwp","openedAt":1}])";
    dir.write("kelvoran/recent-documents.json", refused);
    auto store = RecentStore::load(file);
    EXPECT_TRUE(store.entries.empty());
    // Loading a refused file does not rewrite it; the first change replaces it with the current,
    // empty list.
    EXPECT_EQ(read_text(file), refused);

    store.clear();
    EXPECT_EQ(read_text(file), "[]");
}

TEST_F(RecentStoreFile, AnUnreadableFileLoadsEmpty)
{
    // A folder at the file's path cannot be read as text, yet load keeps the path for later saves.
    fs::create_directories(file); // a folder where the file should be
    auto store = RecentStore::load(file);
    EXPECT_TRUE(store.entries.empty());
    EXPECT_EQ(store.path, file);
}

#ifndef _WIN32
// What might stand in the file's place: each must load as an empty list at once, without waiting
// on it and without reading it to its end.
TEST_F(RecentStoreFile, AnythingButARegularFileOfASaneSizeLoadsEmptyWithoutWaiting)
{
    fs::create_directories(file.parent_path());
    struct Case {
        std::string what;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", file); }},
        {"a sparse file of 1 GiB", [&] {
             std::ofstream(file, std::ios::binary) << "[]";
             fs::resize_file(file, std::uintmax_t{1} << 30);
         }},
        {"one byte over the limit", [&] { dir.write("kelvoran/recent-documents.json", "[]" + std::string(kRecentFileSizeLimit - 1, ' ')); }},
    };
    // Each case starts with nothing at the path, so the previous case's file, link or FIFO does
    // not remain.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        c.make();
        // Opening the path for writing without blocking, as the last function does, lets a reader
        // stuck opening a FIFO go on, so a hung load can end.
        auto loaded = testing::finishes_within<RecentStore>(
            5s, [&] { return RecentStore::load(file); },
            [&] {
                int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            });
        EXPECT_TRUE(loaded.in_time);
        EXPECT_TRUE(loaded.value.entries.empty());
        EXPECT_EQ(loaded.value.path, file);
    }

    // A list padded to exactly the limit is read.
    std::string padded = serialize_recent_entries({entry(1)});
    // Padding with newlines to exactly kRecentFileSizeLimit bytes loads, while the case above at
    // one byte more does not, so the limit is inclusive.
    padded += std::string(kRecentFileSizeLimit - padded.size(), '\n');
    fs::remove(file);
    dir.write("kelvoran/recent-documents.json", padded);
    EXPECT_EQ(RecentStore::load(file).entries, std::vector<RecentEntry>{entry(1)});
}

// Someone put a FIFO, or a link to another file, where the next save makes its temporary file.
TEST_F(RecentStoreFile, ASaveGoesPastWhateverStandsAtTheTemporaryName)
{
    // load on a missing file creates nothing; the folder is made here so the FIFO can sit at the
    // temporary name.
    auto store = RecentStore::load(file);
    auto victim = dir.write("victim.txt", "someone else's file");
    const auto temporary = fs::path(file) += ".kelvoran-tmp";
    fs::create_directories(file.parent_path());
    ASSERT_EQ(::mkfifo(temporary.c_str(), 0600), 0);
    auto pushed = testing::finishes_within<bool>(
        5s,
        [&] {
            store.push(entry(1));
            return true;
        },
        [&] {
            // Opening the FIFO for reading without blocking lets a writer stuck opening it go on.
            int fd = ::open(temporary.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        });
    EXPECT_TRUE(pushed.in_time) << "the save waited on a FIFO";
    // The save still lands in the target file despite the FIFO.
    EXPECT_EQ(read_text(file), serialize_recent_entries({entry(1)}));

    // With a symbolic link at the temporary name, the save does not write through it: the linked
    // file keeps its text and the target ends as a regular file holding both entries.
    fs::create_symlink(victim, temporary);
    store.push(entry(2));
    EXPECT_EQ(read_text(victim), "someone else's file");
    EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
    EXPECT_EQ(parse_recent_entries(read_text(file))->size(), 2u);
}
#endif

TEST_F(RecentStoreFile, KeepsTheFirstTenEntriesInFileOrder)
{
    std::vector<RecentEntry> twelve;
    for (int n = 1; n <= 12; ++n)
        twelve.push_back(entry(n));
    auto store = store_with(twelve);
    // load keeps only the first ten entries, in file order, without rewriting the file.
    EXPECT_EQ(store.entries, std::vector<RecentEntry>(twelve.begin(), twelve.begin() + 10));
    // The file keeps all twelve until the first change.
    EXPECT_EQ(read_text(file), serialize_recent_entries(twelve));
    store.push(entry(13));
    // The first change writes the capped list, ten entries, not the twelve.
    EXPECT_EQ(parse_recent_entries(read_text(file))->size(), 10u);
}

TEST_F(RecentStoreFile, UnknownMembersDisappearAtTheNextSave)
{
    // The unknown pinned member is skipped at load and not written back.
    dir.write("kelvoran/recent-documents.json", R"([{"key":"/a.hwp","pinned":true,"name":"a.hwp","openedAt":7}])");
    auto store = RecentStore::load(file);
    ASSERT_EQ(store.entries, (std::vector<RecentEntry>{{"/a.hwp", "a.hwp", 7}}));
    store.push({"/b.hwp", "b.hwp", 8});
    EXPECT_EQ(read_text(file), R"([{"key":"/b.hwp","name":"b.hwp","openedAt":8},{"key":"/a.hwp","name":"a.hwp","openedAt":7}])");
}

TEST_F(RecentStoreFile, DuplicateKeysStayUntilThatKeyChanges)
{
    // Both copies of key 2 stay at load; pushing key 2 removes them and puts the new entry first,
    // so four entries become three.
    auto pushed = store_with({entry(1), entry(2, 100), entry(3), entry(2, 200)});
    EXPECT_EQ(pushed.entries.size(), 4u);
    pushed.push(entry(2, 300));
    EXPECT_EQ(pushed.entries, (std::vector<RecentEntry>{entry(2, 300), entry(1), entry(3)}));

    auto removed = store_with({entry(1), entry(2, 100), entry(3), entry(2, 200)});
    // remove drops every entry with the key, answers true, and saves.
    EXPECT_TRUE(removed.remove(entry(2).key));
    EXPECT_EQ(removed.entries, (std::vector<RecentEntry>{entry(1), entry(3)}));
    EXPECT_EQ(read_text(file), serialize_recent_entries(removed.entries));
}

TEST_F(RecentStoreFile, PushKeepsTenNewestFirstWithoutRepeats)
{
    auto store = RecentStore::load(file);
    for (int n = 1; n <= 10; ++n)
        store.push(entry(n));
    store.push(entry(11)); // drops the oldest, the last in the list
    EXPECT_EQ(store.entries.size(), 10u);
    EXPECT_EQ(store.entries.front(), entry(11));
    EXPECT_EQ(store.entries.back(), entry(2));

    store.push({entry(5).key, "renamed.hwp", 999}); // moves to the front, the list does not grow
    EXPECT_EQ(store.entries.size(), 10u);
    EXPECT_EQ(store.entries.front(), (RecentEntry{entry(5).key, "renamed.hwp", 999}));
    EXPECT_EQ(std::ranges::count(keys_of(store), entry(5).key), 1);
    EXPECT_EQ(read_text(file), serialize_recent_entries(store.entries));
}

TEST_F(RecentStoreFile, PushingTheFirstEntryAgainStillRewritesTheFile)
{
    auto store = store_with({entry(1, 10)});
    // The file is changed outside the store; push rewrites it even though the entry already heads
    // the list.
    dir.write("kelvoran/recent-documents.json", "changed by someone else");
    store.push(entry(1, 20));
    EXPECT_EQ(read_text(file), serialize_recent_entries({entry(1, 20)}));
}

TEST_F(RecentStoreFile, RemovingAnAbsentKeyAnswersFalseAndLeavesTheFileAlone)
{
    auto store = store_with({entry(1)});
    dir.write("kelvoran/recent-documents.json", "sentinel");
    EXPECT_FALSE(store.remove("/docs/DOC1.hwp")); // keys are compared byte for byte
    // A remove that finds nothing does not save, so the outside text stays.
    EXPECT_EQ(read_text(file), "sentinel");
    EXPECT_EQ(store.entries.size(), 1u);
}

TEST_F(RecentStoreFile, ClearingAnEmptyListWritesAnEmptyArray)
{
    auto store = RecentStore::load(file);
    // clear saves even when the list was already empty, so the file is created holding an empty
    // array.
    store.clear();
    EXPECT_EQ(read_text(file), "[]");
}

TEST_F(RecentStoreFile, ContainsComparesKeysByteForByte)
{
    auto store = RecentStore::load(file);
    store.push({"/docs/Report.hwp", "Report.hwp", 1});
    store.push({"/docs/report.hwp", "report.hwp", 2});
    // Keys differing only in letter case are separate entries, and a trailing space makes another
    // key.
    EXPECT_EQ(store.entries.size(), 2u);
    EXPECT_TRUE(store.contains("/docs/Report.hwp"));
    EXPECT_FALSE(store.contains("/docs/REPORT.hwp"));
    EXPECT_FALSE(store.contains("/docs/report.hwp "));
}

TEST_F(RecentStoreFile, AFailedWriteKeepsTheChangeInMemory)
{
    // A regular file stands where the folder must go, so every save fails.
    dir.write("blocker", "a regular file where the folder should be");
    auto store = RecentStore::load(dir / "blocker" / "recent-documents.json");
    store.push(entry(1));
    EXPECT_EQ(store.entries, (std::vector<RecentEntry>{entry(1)}));
    EXPECT_TRUE(store.remove(entry(1).key));
    store.clear();
    // The failed saves leave the blocking file as it was.
    EXPECT_EQ(read_text(dir / "blocker"), "a regular file where the folder should be");
}

} // namespace
} // namespace kelvoran
