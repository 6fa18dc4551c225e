// Window records: queueing and delivery, grants per window, dirty and idle, a window's page going,
// forgetting a window, and the recent list as the host keeps it.

#include "host_fixture.h"
#include "support/system_facts.h"

#include <gmock/gmock.h>

namespace kelvoran::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Two paths queued before the page is ready each answer Queued. frontend_ready then hands both
// over, and once the window is ready a third path answers Deliver instead. A second frontend_ready
// comes back empty, so a delivered path is never also kept on the queue.
TEST_F(HostTest, PathsQueuedBeforeReadyAreHandedOverInOrderAndLaterOnesDelivered)
{
    auto first = file("a.hwp");
    auto second = file("b.hwpx");
    auto third = file("c.hwp");

    auto queued_first = host.queue_open("doc-1", first);
    auto queued_second = host.queue_open("doc-1", second);
    ASSERT_TRUE(queued_first && queued_second);
    EXPECT_TRUE(std::holds_alternative<Queued>(*queued_first));
    EXPECT_TRUE(std::holds_alternative<Queued>(*queued_second));

    // The queue comes back in the order the paths were queued, each in the display form the
    // fixture's display helper derives: the canonical path with its verbatim prefix stripped.
    EXPECT_THAT(host.frontend_ready("doc-1"), ElementsAre(display(first), display(second)));

    auto delivered = host.queue_open("doc-1", third);
    ASSERT_TRUE(delivered);
    ASSERT_TRUE(std::holds_alternative<Deliver>(*delivered));
    EXPECT_EQ(std::get<Deliver>(*delivered).display_path, display(third));
    // Delivered by event, so it is not queued a second time.
    EXPECT_THAT(host.frontend_ready("doc-1"), IsEmpty());
}

// A frontend_ready for a label with no record still makes one. It hands over nothing, the window
// stops counting as idle, and the next open is delivered at once rather than queued.
TEST_F(HostTest, FrontendReadyWithoutRecordMakesAReadyRecord)
{
    EXPECT_THAT(host.frontend_ready("main"), IsEmpty());
    EXPECT_FALSE(host.is_idle("main"));
    auto delivered = host.queue_open("main", file("a.hwp"));
    ASSERT_TRUE(delivered);
    EXPECT_TRUE(std::holds_alternative<Deliver>(*delivered));
}

// Each case must be refused the same way by queue_open and by find_window_holding. None of them
// may leave a record for the window or add to the recent list.
TEST_F(HostTest, RefusedPathsChangeNothing)
{
    struct Case {
        std::string name;
        std::filesystem::path path;
        PathRejection rejection;
    };
    // The folder is made before the table so that "folder.hwp" exists as a directory with a
    // document's extension. The case expects Missing for it, not NotDocument.
    std::filesystem::create_directories(dir / "folder.hwp");
    const std::vector<Case> cases = {
        {"text file", file("notes.txt"), PathRejection::NotDocument},
        {"missing document", dir / "gone.hwp", PathRejection::Missing},
        {"folder named like a document", dir / "folder.hwp", PathRejection::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto queued = host.queue_open("main", c.path);
        ASSERT_FALSE(queued);
        EXPECT_EQ(queued.error(), c.rejection);
        auto held = host.find_window_holding(c.path);
        ASSERT_FALSE(held);
        EXPECT_EQ(held.error(), c.rejection);
    }
    // Refusals made no record, so "main" is still idle and nothing was recorded as recent.
    EXPECT_TRUE(host.is_idle("main"));
    EXPECT_THAT(host.recent_list(), IsEmpty());
}

// Grants belong to one window. "main" may read its own file before any frontend_ready, but neither
// read nor save reaches the file granted to doc-1. find_window_holding still names doc-1 for that
// file, because it is not limited to one label.
TEST_F(HostTest, RoutedPathIsGrantedAtOnceToThatWindowOnly)
{
    auto mine = file("mine.hwp", "mine");
    auto theirs = file("theirs.hwp", "theirs");
    grant("main", mine);
    grant("doc-1", theirs);

    // Readable before the page has even called frontend_ready.
    auto read = host.read_file("main", mine);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->view(), "mine");

    auto foreign_read = host.read_file("main", theirs);
    ASSERT_FALSE(foreign_read);
    EXPECT_EQ(foreign_read.error(), "열기 요청으로 들어온 파일만 읽을 수 있어요.");

    // The save refusal is checked together with the bytes on disk, so a refused save must also
    // leave the file untouched.
    auto foreign_save = host.save_over("main", theirs, as_bytes("overwritten"));
    ASSERT_FALSE(foreign_save);
    EXPECT_EQ(foreign_save.error(), "열기 요청으로 들어온 파일에만 저장할 수 있어요.");
    EXPECT_EQ(read_text(theirs), "theirs");

    auto holder = host.find_window_holding(theirs);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->display_path, display(theirs));
    EXPECT_EQ(holder->label, "doc-1");
}

// The grant is made through a linked folder, and the read uses a spelling with "." in it. Both
// resolve to the same canonical file, so the grant matches. make_link answers a reason when this
// system cannot make the link, and the test is then skipped.
TEST_F(HostTest, GrantMatchesTheCanonicalFileWhateverSpellingThePageSends)
{
    auto document = file("sub/a.hwp", "contents");
    if (auto why = make_link(dir / "sub", dir / "link"))
        GTEST_SKIP() << *why;
    grant("main", dir / "link" / "a.hwp");

    auto read = host.read_file("main", dir / "sub" / "." / "a.hwp");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->view(), "contents");
    auto holder = host.find_window_holding(document);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->display_path, display(document));
    EXPECT_EQ(holder->label, "main");
}

// With no grant, find_window_holding still succeeds, with the display path and no label. When two
// windows hold the file, the one granted first, doc-1, is answered.
TEST_F(HostTest, FindWindowHoldingAnswersTheFirstHolderOrNone)
{
    auto document = file("a.hwp");
    auto held = host.find_window_holding(document);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->display_path, display(document));
    EXPECT_EQ(held->label, std::nullopt);

    grant("doc-1", document);
    grant("doc-2", document);
    held = host.find_window_holding(document);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->label, "doc-1");
}

// The window is made ready and dirty first, so the test shows that forget_window drops the grants,
// the readiness and the dirty flag all together.
TEST_F(HostTest, ForgottenWindowNoLongerHoldsItsFiles)
{
    auto document = file("a.hwp");
    grant("doc-1", document);
    host.frontend_ready("doc-1");
    host.set_dirty("doc-1", true);

    host.forget_window("doc-1");

    auto held = host.find_window_holding(document);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->label, std::nullopt);
    auto read = host.read_file("doc-1", document);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "열기 요청으로 들어온 파일만 읽을 수 있어요.");
    EXPECT_TRUE(host.is_idle("doc-1"));
    EXPECT_FALSE(host.is_dirty("doc-1"));
    // A window made again under the label starts over: queued, not delivered.
    auto again = host.queue_open("doc-1", document);
    ASSERT_TRUE(again);
    EXPECT_TRUE(std::holds_alternative<Queued>(*again));
}

// Unlike forget_window, page_gone keeps the grants and drops only readiness and the dirty flag.
// The save_as path answered by the scripted dialog also becomes one of the window's files, third
// in grant order.
TEST_F(HostTest, AGonePageTakesItsReadinessAndUnsavedChangesWithIt)
{
    auto first = file("a.hwp");
    auto second = file("b.hwpx");
    auto saved_as = dir.path() / "c.hwp";
    grant("doc-1", first);
    host.frontend_ready("doc-1");
    grant("doc-1", second); // delivered to the ready page
    // The scripted dialog hands this path to the next dialog the host opens, which here is the one
    // save_as shows.
    answer_dialog(saved_as);
    ASSERT_TRUE(host.save_as("doc-1", "c.hwp", as_bytes("saved")));
    host.set_dirty("doc-1", true);
    ASSERT_TRUE(host.is_dirty("doc-1"));

    host.page_gone("doc-1");

    EXPECT_FALSE(host.is_dirty("doc-1")) << "a close closes: nobody is left to ask";
    // The next page starts as the first did: it gets every file the window holds, in the order
    // they were granted, and later routing queues for it instead of sending an event to nobody.
    auto third = file("d.hwp");
    auto later = host.queue_open("doc-1", third);
    ASSERT_TRUE(later);
    EXPECT_TRUE(std::holds_alternative<Queued>(*later));
    // The replay follows grant order: a.hwp and b.hwpx by routing, c.hwp by save_as, then d.hwp,
    // which was queued after the page went.
    EXPECT_THAT(host.frontend_ready("doc-1"),
                ElementsAre(display(first), display(second), display(saved_as), display(third)));
    EXPECT_TRUE(host.read_file("doc-1", first).has_value()) << "the grants stay";
    EXPECT_EQ(host.find_window_holding(second)->label, "doc-1");
    host.set_dirty("doc-1", true);
    EXPECT_TRUE(host.is_dirty("doc-1")) << "the new page's reports count once it is ready";
}

// page_gone, whether called before readiness or called repeatedly, must not copy the held files
// onto the queue again. Each frontend_ready therefore lists a.hwp and b.hwp once each.
TEST_F(HostTest, APageGoneTwiceOrBeforeItWasReadyQueuesEachFileOnce)
{
    auto first = file("a.hwp");
    auto second = file("b.hwp");
    grant("doc-1", first);
    grant("doc-1", second);
    host.page_gone("doc-1"); // before frontend_ready: the queue is already all of it
    host.page_gone("doc-1");
    EXPECT_THAT(host.frontend_ready("doc-1"), ElementsAre(display(first), display(second)));
    host.page_gone("doc-1");
    host.page_gone("doc-1");
    EXPECT_THAT(host.frontend_ready("doc-1"), ElementsAre(display(first), display(second)));
}

// page_gone for an unknown label makes no record. If it made a ready one, the next open would
// answer Deliver rather than Queued.
TEST_F(HostTest, APageGoneOfAWindowWithoutRecordMakesNone)
{
    host.page_gone("doc-9");
    EXPECT_TRUE(host.is_idle("doc-9"));
    auto queued = host.queue_open("doc-9", file("a.hwp"));
    ASSERT_TRUE(queued);
    EXPECT_TRUE(std::holds_alternative<Queued>(*queued));
}

// Each case runs its setup on label "w" in a fresh Host and checks both flags. Dirtiness reported
// before the page is ready does not count yet, but it is kept and counts once frontend_ready
// follows. A queued path alone makes the window busy, while activity in another window or a
// refused path does not.
TEST_F(HostTest, DirtyAndIdleFollowTheRecordsState)
{
    using Setup = std::function<void(Host&, const std::filesystem::path& document)>;
    struct Case {
        std::string name;
        Setup setup;
        bool dirty;
        bool idle;
    };
    const std::vector<Case> cases = {
        {"no record", [](Host&, const auto&) {}, false, true},
        {"clean record made by set_dirty", [](Host& h, const auto&) { h.set_dirty("w", false); }, false, true},
        {"dirty before the page is ready", [](Host& h, const auto&) { h.set_dirty("w", true); }, false, true},
        {"ready and clean", [](Host& h, const auto&) { h.frontend_ready("w"); }, false, false},
        {"ready and dirty",
         [](Host& h, const auto&) {
             h.frontend_ready("w");
             h.set_dirty("w", true);
         },
         true, false},
        {"dirty reported early, then ready",
         [](Host& h, const auto&) {
             h.set_dirty("w", true);
             h.frontend_ready("w");
         },
         true, false},
        {"ready, dirty, then clean again",
         [](Host& h, const auto&) {
             h.frontend_ready("w");
             h.set_dirty("w", true);
             h.set_dirty("w", false);
         },
         false, false},
        {"a path queued", [](Host& h, const auto& doc) { (void)h.queue_open("w", doc); }, false, false},
        {"a path granted and handed over",
         [](Host& h, const auto& doc) {
             (void)h.queue_open("w", doc);
             h.frontend_ready("w");
         },
         false, false},
        {"only another window busy", [](Host& h, const auto& doc) { (void)h.queue_open("other", doc); }, false, true},
        {"a refused path", [](Host& h, const auto& doc) { (void)h.queue_open("w", doc.string() + ".txt"); }, false,
         true},
    };
    auto document = file("a.hwp");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Host per case keeps state from leaking between cases; it shares the fixture's
        // scripted dialogs and clock.
        Host fresh{dialogs, clock.clock()};
        c.setup(fresh, document);
        EXPECT_EQ(fresh.is_dirty("w"), c.dirty);
        EXPECT_EQ(fresh.is_idle("w"), c.idle);
    }
}

// The clock is set before each grant to give each entry a known time. Granting first.hwp again at
// 3000 moves it to the front with the new time, and it stays one entry even though two windows
// hold it.
TEST_F(HostTest, OpeningRecordsTheFileAsRecentNewestFirst)
{
    auto first = file("first.hwp");
    auto second = file("second.hwpx");
    *clock.now = 1000;
    grant("main", first);
    *clock.now = 2000;
    grant("doc-1", second);
    *clock.now = 3000;
    grant("doc-2", first);

    EXPECT_THAT(host.recent_list(), ElementsAre(RecentEntry{display(first), "first.hwp", 3000},
                                                RecentEntry{display(second), "second.hwpx", 2000}));
}

// Points the host's recent store at a file in the temp folder, so tests can watch when the host
// writes it.
class RecentFileTest : public HostTest {
protected:
    std::filesystem::path recent_file = dir / "config" / "recent-documents.json";

    void SetUp() override
    {
        // The config folder is made first so the store has somewhere to be written.
        std::filesystem::create_directories(recent_file.parent_path());
        host.set_recent_path(recent_file);
    }

    // Removes the file, so a later rewrite shows itself by bringing it back.
    void forget_file() { std::filesystem::remove(recent_file); }
    bool rewritten() const { return std::filesystem::exists(recent_file); }
};

// The store written at other.json replaces the in-memory list outright, so the entry made by the
// earlier grant is gone.
TEST_F(RecentFileTest, SetRecentPathReplacesTheWholeStore)
{
    grant("main", file("in-memory.hwp"));
    std::vector<RecentEntry> stored = {{"/elsewhere/a.hwp", "a.hwp", 5}, {"/elsewhere/b.hwp", "b.hwp", 4}};
    dir.write("config/other.json", serialize_recent_entries(stored));

    host.set_recent_path(dir / "config" / "other.json");

    EXPECT_EQ(host.recent_list(), stored);
}

// Opening a listed entry answers its display path and leaves the order as it was, with no move to
// the front.
TEST_F(RecentFileTest, RecentOpenOfAListedFileAnswersItsPathAndKeepsTheOrder)
{
    auto older = file("older.hwp");
    auto newer = file("newer.hwp");
    grant("main", older);
    grant("doc-1", newer);
    auto before = host.recent_list();

    auto opened = host.recent_open(display(older));
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, display(older));
    EXPECT_EQ(host.recent_list(), before);
}

// An unknown key, here a listed path with an extra "x", answers the not-listed message without
// touching the file or the list.
TEST_F(RecentFileTest, RecentOpenOfAnUnlistedKeyRewritesNothing)
{
    grant("main", file("a.hwp"));
    forget_file();

    auto opened = host.recent_open(display(dir / "a.hwp") + "x");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "최근 문서에 없는 파일이에요.");
    EXPECT_FALSE(rewritten());
    EXPECT_EQ(host.recent_list().size(), 1u);
}

// Opening an entry whose file was deleted answers the not-found message and drops only that entry.
// The store is written back, and parsing it gives exactly the list in memory.
TEST_F(RecentFileTest, RecentOpenOfAMissingFileRemovesTheEntry)
{
    auto kept = file("kept.hwp");
    auto deleted = file("deleted.hwp");
    grant("main", kept);
    grant("doc-1", deleted);
    std::string key = display(deleted);
    std::filesystem::remove(deleted);
    forget_file();

    auto opened = host.recent_open(key);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "파일을 찾을 수 없어요. 최근 문서에서 지웠어요.");
    EXPECT_THAT(host.recent_list(), ElementsAre(RecentEntry{display(kept), "kept.hwp", *clock.now}));
    ASSERT_TRUE(rewritten());
    auto on_disk = parse_recent_entries(read_text(recent_file));
    ASSERT_TRUE(on_disk);
    EXPECT_EQ(*on_disk, host.recent_list());
}

// recent_remove writes the store only if an entry actually went. recent_clear writes even an empty
// list, as "[]".
TEST_F(RecentFileTest, RemoveRewritesOnlyWhenSomethingGoesAndClearAlwaysRewrites)
{
    auto document = file("a.hwp");
    grant("main", document);
    forget_file();

    host.recent_remove("/not/listed.hwp");
    EXPECT_FALSE(rewritten());
    EXPECT_EQ(host.recent_list().size(), 1u);

    host.recent_remove(display(document));
    EXPECT_TRUE(rewritten());
    EXPECT_THAT(host.recent_list(), IsEmpty());

    forget_file();
    host.recent_clear();
    EXPECT_TRUE(rewritten());
    EXPECT_EQ(read_text(recent_file), "[]");
}

} // namespace
} // namespace kelvoran::testing
