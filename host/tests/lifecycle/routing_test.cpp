/*
 * Exercises the routing layer that decides where an opened file goes. A file is queued for a page
 * that has not reported ready, emitted as an open-file event to one that has, brings its holder
 * forward when some window already holds it, or gets a newly made document window. Tests run on
 * the LifecycleTest fixture, whose FakeApp records made windows, focus requests and emitted
 * events, and whose Host tracks readiness, grants and the recent list. Window labels come from a
 * process-wide counter, so tests read the next number before routing rather than assuming one.
 */
#include "lifecycle/routing.h"
#include "support/case_name.h"

#include "host/system/text.h"
#include "lifecycle_fixture.h"
#include "support/system_facts.h"

#include <gmock/gmock.h>

#include <fstream>

namespace kelvoran::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(DocumentWindowLabels, CountUpwardsInDecimal)
{
    // The counter is shared by the whole process, so only the step between two calls is checked,
    // not a fixed start value.
    const auto first = next_document_window_number();
    const auto second = next_document_window_number();
    EXPECT_GT(first, 0u);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(document_window_label(7), "doc-7");
    // The largest 32-bit value prints in full, with no wrap and no separators.
    EXPECT_EQ(document_window_label(4294967295u), "doc-4294967295");
}

TEST(DocumentWindowSettings, AreTheApplicationWindowsSettingsUnderTheirOwnLabel)
{
    auto settings = document_window_settings("doc-3");
    EXPECT_EQ(settings.label, "doc-3");
    EXPECT_EQ(settings.page, "index.html");
    EXPECT_EQ(settings.title, "퀘도란");
    EXPECT_EQ(std::pair(settings.width, settings.height), std::pair(1280, 860));
    EXPECT_EQ(std::pair(settings.min_width, settings.min_height), std::pair(960, 640));
    EXPECT_TRUE(settings.resizable);
    EXPECT_TRUE(settings.centered);
    EXPECT_TRUE(settings.visible);
    EXPECT_TRUE(settings.file_drop);
    EXPECT_FALSE(settings.maximized);
    EXPECT_FALSE(settings.fullscreen);
}

// The labels the next `count` document windows will get (one number is spent to look).
std::vector<std::string> upcoming_labels(std::uint32_t count)
{
    // Reading the counter consumes that number, so the labels start one past it; routing that
    // follows then makes windows with exactly these labels.
    const auto seen = next_document_window_number();
    std::vector<std::string> labels;
    for (std::uint32_t i = 1; i <= count; ++i)
        labels.push_back(document_window_label(seen + i));
    return labels;
}

std::string upcoming_label()
{
    return upcoming_labels(1).front();
}

using DeliverOrQueue = LifecycleTest;

TEST_F(DeliverOrQueue, QueuesForAPageThatIsNotReady)
{
    auto a = document("a.hwp");
    // The page has not called frontend_ready, so nothing is emitted; the first frontend_ready call
    // hands back the queued display path.
    EXPECT_TRUE(deliver_or_queue(app, "main", a));
    EXPECT_THAT(app.events, IsEmpty());
    EXPECT_THAT(host->frontend_ready("main"), ElementsAre(display(a)));
}

TEST_F(DeliverOrQueue, EmitsOpenFileToAReadyPage)
{
    auto a = document("a.hwp");
    host->frontend_ready("main");
    EXPECT_TRUE(deliver_or_queue(app, "main", a));
    // The event payload is the canonical display path written as a JSON string.
    EXPECT_THAT(app.events, ElementsAre(EmittedEvent{"main", "open-file", json_text(display(a))}));
}

TEST_F(DeliverOrQueue, AFailedEmitStillCountsAsDelivered)
{
    auto a = document("a.hwp");
    host->frontend_ready("main");
    // The failed emit is not passed back: the call still answers true, and the grant and recent
    // entry made for the path remain.
    app.fail_emit = true;
    EXPECT_TRUE(deliver_or_queue(app, "main", a));
    EXPECT_TRUE(host->read_file("main", a).has_value()) << "the path stays granted";
    EXPECT_THAT(recent_keys(), ElementsAre(display(a)));
}

// A document whose name is not valid Unicode: its display path could not name it.
std::filesystem::path unnamable_document(const TempDir& dir)
{
    // with_invalid_unit yields a file name that cannot become valid text, so no display path
    // exists for it.
    auto path = dir.path() / with_invalid_unit("odd", ".hwp");
    std::ofstream(path) << "contents"; // a system that cannot store the name has none: refused too
    return path;
}

TEST_F(DeliverOrQueue, RefusedPathsAnswerFalseAndChangeNothing)
{
    host->frontend_ready("main");
    // Three refusals: a .txt file, a path that does not exist, and a name with no display form.
    // Each must leave the record clean, queue nothing, grant nothing and emit nothing.
    for (auto path : {document("notes.txt"), dir / "missing.hwp", unnamable_document(dir)}) {
        EXPECT_FALSE(deliver_or_queue(app, "main", path)) << path;
    }
    EXPECT_FALSE(host->is_dirty("main"));
    EXPECT_THAT(host->frontend_ready("main"), IsEmpty());
    EXPECT_THAT(recent_keys(), IsEmpty());
    EXPECT_THAT(app.events, IsEmpty());
}

using RouteOpenRequest = LifecycleTest;

TEST_F(RouteOpenRequest, AFileNoWindowHoldsGetsANewDocumentWindowAndIsQueuedThere)
{
    auto a = document("a.hwp");
    // Read the label before routing, because route_open_request draws the next counter number for
    // its new window.
    const auto label = upcoming_label();
    route_open_request(app, a);

    ASSERT_THAT(app.made, ElementsAre(label));
    EXPECT_EQ(app.windows[label].settings.page, "index.html");
    EXPECT_THAT(app.events, IsEmpty());
    // The new window's page has not reported ready, so the path waits in its queue instead of
    // being emitted.
    EXPECT_THAT(host->frontend_ready(label), ElementsAre(display(a)));
    EXPECT_TRUE(host->frontend_ready("main").empty()) << "the window that asked plays no part";
}

TEST_F(RouteOpenRequest, AHeldFileBringsItsMinimisedHolderForwardAndSendsNothing)
{
    auto a = document("a.hwp");
    auto b = document("b.hwp");
    route_open_request(app, a);
    route_open_request(app, b);
    const auto holder = app.made.at(0);
    // The holder is minimised and the request log cleared, so the next call's unminimize and focus
    // are the only requests seen.
    app.windows[holder].minimized = true;
    app.requests.clear();
    const auto recent_before = recent_keys();

    route_open_request(app, dir / "." / "a.hwp"); // another spelling of the same file

    // The holder is found although the path text differs; it is brought forward with unminimize
    // then focus, and neither an event nor a recent-list move follows.
    EXPECT_THAT(app.requests, ElementsAre("unminimize:" + holder, "focus:" + holder));
    EXPECT_FALSE(app.windows[holder].minimized);
    EXPECT_EQ(app.made.size(), 2u) << "no second copy";
    EXPECT_THAT(app.events, IsEmpty());
    EXPECT_EQ(recent_keys(), recent_before) << "the held file keeps its place in the list";
}

TEST_F(RouteOpenRequest, AHolderWhoseWindowIsGoneDropsTheRequest)
{
    auto a = document("a.hwp");
    // This records a holder under a label no FakeApp window has, so the file is held by a window
    // that cannot be focused.
    ASSERT_TRUE(deliver_or_queue(app, "doc-closed", a)); // a record without a window

    // Routing finds that holder but no window to bring forward, and does not make a new window
    // either.
    route_open_request(app, a);

    EXPECT_THAT(app.requests, IsEmpty());
    EXPECT_THAT(app.made, IsEmpty());
}

TEST_F(RouteOpenRequest, PathsThatCannotBeOpenedAreDroppedWithoutAWindow)
{
    route_open_request(app, document("notes.txt"));
    route_open_request(app, dir / "missing.hwp");
    // A folder is refused like the missing and unnamable files.
    route_open_request(app, dir.path()); // a folder
    route_open_request(app, unnamable_document(dir));
    EXPECT_THAT(app.made, IsEmpty());
    EXPECT_THAT(recent_keys(), IsEmpty());
}

TEST_F(RouteOpenRequest, ARefusedWindowDropsThePathAndUsesUpItsNumber)
{
    auto a = document("a.hwp");
    auto b = document("b.hwp");
    // Two labels are read up front: FakeApp refuses the first, so b's window takes the second.
    const auto labels = upcoming_labels(2);
    const auto& refused = labels[0];
    const auto& next = labels[1];
    app.refuse_make.insert(refused);

    route_open_request(app, a);
    route_open_request(app, b);

    // The refused label's number is not reused; b's window gets the one after it.
    EXPECT_THAT(app.made, ElementsAre(next));
    EXPECT_THAT(recent_keys(), ElementsAre(display(b))) << "nothing was granted for the dropped path";
    // a still has a holder record, but without a label, because its window was never made.
    auto held = host->find_window_holding(a);
    ASSERT_TRUE(held.has_value());
    EXPECT_FALSE(held->label.has_value());
}

struct JoinCase {
    const char* what;
    std::vector<std::string> arguments; // program path first
    std::string base;
    std::vector<std::string> expected;
};

class ArgumentJoining : public ::testing::TestWithParam<JoinCase> {};

// Start-up and a second launch join their arguments by the same rule. The expected paths are
// read as the shell's text is: kept as bytes on Linux, UTF-8 repaired into UTF-16 on Windows.
TEST_P(ArgumentJoining, JoinsEveryArgumentAfterTheProgramOntoTheFolder)
{
    // Expected paths go through path_from_utf8 so they are compared after the same text-to-path
    // conversion the shell's text gets.
    const auto& c = GetParam();
    std::vector<std::filesystem::path> expected;
    for (const auto& path : c.expected)
        expected.push_back(system::path_from_utf8(path));
    EXPECT_EQ(startup_paths(c.arguments, c.base), expected);
    EXPECT_EQ(second_instance_paths(c.arguments, c.base), expected);
}

// Joining is plain concatenation: an absolute argument replaces the folder, '.' and '..' stay, an
// empty argument yields the folder with a trailing separator, and with no argument after the
// program the result is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentJoining,
    ::testing::Values(
        JoinCase{"relative", {"/usr/bin/kelvoran", "a.hwp", "b.hwp"}, "/home/u/docs",
                 {"/home/u/docs/a.hwp", "/home/u/docs/b.hwp"}},
        JoinCase{"absolute replaces the folder", {"kelvoran", "/srv/x.hwp"}, "/home/u", {"/srv/x.hwp"}},
        JoinCase{"folder ending in a separator", {"kelvoran", "a.hwp"}, "/home/u/", {"/home/u/a.hwp"}},
        JoinCase{"no normalisation", {"kelvoran", "../up.hwp", "./here.hwp"}, "/d",
                 {"/d/../up.hwp", "/d/./here.hwp"}},
        JoinCase{"empty argument kept", {"kelvoran", "", "a.hwp"}, "/d", {"/d/", "/d/a.hwp"}},
        JoinCase{"bytes not valid UTF 8", {"kelvoran", "\xFF\xFE.hwp"}, "/d", {"/d/\xFF\xFE.hwp"}},
        JoinCase{"relative folder stays relative", {"kelvoran", "a.hwp"}, ".", {"./a.hwp"}},
        JoinCase{"program only", {"kelvoran"}, "/d", {}},
        JoinCase{"nothing at all", {}, "/d", {}}),
    [](const auto& info) { return testing::case_name(info.param.what); });

using StartupPaths = LifecycleTest;

TEST_F(StartupPaths, FirstAcceptedPathGoesToMainAndTheRestAreRouted)
{
    document("a.hwp");
    auto b = document("b.hwp");
    document("notes.txt");
    // Only b gets a new window: a goes to main, notes.txt is refused, and the second a.hwp is
    // already held by main.
    const auto label = upcoming_label();

    deliver_startup_paths(app, {"kelvoran", "a.hwp", "b.hwp", "notes.txt", "a.hwp"}, dir.path());

    // main's page is not ready, so the first accepted path waits in its queue.
    EXPECT_THAT(host->frontend_ready("main"), ElementsAre(display(dir / "a.hwp")));
    ASSERT_THAT(app.made, ElementsAre(label));
    EXPECT_THAT(host->frontend_ready(label), ElementsAre(display(b)));
    EXPECT_THAT(app.requests, ElementsAre("unminimize:main", "focus:main")) << "the repeated a.hwp";
    EXPECT_THAT(app.events, IsEmpty());
}

TEST_F(StartupPaths, RefusedPathsDoNotUseUpMain)
{
    auto a = document("a.hwp");
    document("notes.txt");

    // notes.txt, the missing file and the empty argument (joined to the folder itself) are refused
    // without claiming main, so a.hwp, the first accepted path, goes there.
    deliver_startup_paths(app, {"kelvoran", "notes.txt", "missing.hwp", "", "a.hwp"}, dir.path());

    EXPECT_THAT(host->frontend_ready("main"), ElementsAre(display(a)));
    EXPECT_THAT(app.made, IsEmpty());
}

TEST_F(StartupPaths, AbsoluteArgumentsIgnoreTheCurrentFolder)
{
    auto a = document("sub/a.hwp");
    // The folder does not exist, but an absolute argument ignores it, so a is still found.
    deliver_startup_paths(app, {"kelvoran", a.string()}, "/nonexistent-folder");
    EXPECT_THAT(host->frontend_ready("main"), ElementsAre(display(a)));
}

using SecondInstance = LifecycleTest;

TEST_F(SecondInstance, WithoutArgumentsDoesNothing)
{
    // A program-only list and an empty list both yield no paths, so nothing is requested, made or
    // emitted.
    on_second_instance(app, {"kelvoran"}, dir.path().string());
    on_second_instance(app, {}, dir.path().string());
    EXPECT_THAT(app.requests, IsEmpty());
    EXPECT_THAT(app.made, IsEmpty());
    EXPECT_THAT(app.events, IsEmpty());
}

TEST_F(SecondInstance, RoutesItsPathsFromItsOwnWorkingFolderInOrder)
{
    auto a = document("a.hwp");
    auto b = document("other/b.hwp");
    // Start-up puts a into main, so main holds it when the second launch names it again.
    deliver_startup_paths(app, {"kelvoran", a.string()}, "/");
    app.windows["main"].minimized = true;
    const auto label = upcoming_label();

    // From other/, '../a.hwp' names a and 'b.hwp' names other/b.hwp; notes.txt is refused. a
    // brings main forward and b gets the new window, in argument order.
    on_second_instance(app, {"kelvoran", "../a.hwp", "b.hwp", "notes.txt"}, (dir / "other").string());

    EXPECT_THAT(app.requests, ElementsAre("unminimize:main", "focus:main"));
    EXPECT_FALSE(app.windows["main"].minimized);
    ASSERT_THAT(app.made, ElementsAre(label));
    EXPECT_THAT(host->frontend_ready(label), ElementsAre(display(b)));
    EXPECT_THAT(app.events, IsEmpty());
}

} // namespace
} // namespace kelvoran::testing
