/*
 * Tests on_window_event, which reacts to close requests, window destruction, file drops, page loss
 * and other events. A close request is held back through the event's prevent callback only when
 * the page has reported ready and is marked dirty, and a close-requested event is then emitted to
 * it. Destruction forgets the window's files, drops are routed like open requests in drop order,
 * and losing the page clears readiness and dirtiness while the window keeps its files, which are
 * queued again for the next page.
 */
#include "lifecycle/window_events.h"

#include "lifecycle/routing.h"
#include "lifecycle_fixture.h"

#include <gmock/gmock.h>

namespace kelvoran::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class WindowEvents : public LifecycleTest {
protected:
    // Sends a close request for `label`; answers whether the handler held the close back.
    bool request_close(std::string_view label)
    {
        bool prevented = false;
        // The third member is the prevent callback; the handler calls it to hold the close back,
        // and the lambda records that in prevented.
        WindowEvent event{WindowEvent::Kind::CloseRequested, {}, [&] { prevented = true; }};
        on_window_event(app, label, event);
        return prevented;
    }

    void send(std::string_view label, WindowEvent::Kind kind, std::vector<std::filesystem::path> paths = {})
    {
        // No prevent callback is given for these kinds.
        WindowEvent event{kind, std::move(paths), {}};
        on_window_event(app, label, event);
    }
};

struct CloseCase {
    const char* what;
    bool page_ready;
    std::optional<bool> reported_dirty; // nothing: never reported
    bool emit_fails;
    bool held_back;
};

class CloseRequested : public WindowEvents, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseRequested, IsHeldBackOnlyForAReadyDirtyPage)
{
    const auto& c = GetParam();
    // Another ready, dirty window exists, so the outcome must depend on main's own state, not on
    // any window being dirty.
    app.open_window("doc-other");
    host->frontend_ready("doc-other");
    host->set_dirty("doc-other", true);
    if (c.page_ready)
        host->frontend_ready("main");
    if (c.reported_dirty)
        host->set_dirty("main", *c.reported_dirty);
    app.fail_emit = c.emit_fails;

    EXPECT_EQ(request_close("main"), c.held_back);
    // When the emit fails the close is still held back, but no event is recorded.
    if (c.held_back && !c.emit_fails)
        EXPECT_THAT(app.events, ElementsAre(EmittedEvent{"main", "close-requested", "\"window\""}));
    else
        EXPECT_THAT(app.events, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CloseRequested,
    ::testing::Values(CloseCase{"ReadyAndDirty", true, true, false, true},
                      CloseCase{"ReadyAndClean", true, false, false, false},
                      CloseCase{"ReadyNeverReported", true, std::nullopt, false, false},
                      CloseCase{"DirtyBeforeItWasReady", false, true, false, false},
                      CloseCase{"DirtyButTheEventCannotBeSent", true, true, true, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(WindowEvents, EveryCloseOfADirtyWindowIsHeldBackAgainUntilItIsClean)
{
    host->frontend_ready("main");
    host->set_dirty("main", true);
    // Each request while dirty is held back again and emits a fresh close-requested event: two
    // requests, two events; once clean, no event.
    EXPECT_TRUE(request_close("main"));
    EXPECT_TRUE(request_close("main"));
    EXPECT_EQ(app.events.size(), 2u);
    host->set_dirty("main", false);
    EXPECT_FALSE(request_close("main"));
    EXPECT_EQ(app.events.size(), 2u);
}

TEST_F(WindowEvents, ADestroyedWindowNoLongerHoldsItsFiles)
{
    auto a = document("a.hwp");
    route_open_request(app, a);
    const auto first = app.made.at(0);
    // The fake window is removed before the Destroyed event is sent, so the handler runs for a
    // window already gone.
    app.destroy(first);
    send(first, WindowEvent::Kind::Destroyed);

    EXPECT_FALSE(host->read_file(first, a).has_value());
    route_open_request(app, a);
    ASSERT_EQ(app.made.size(), 2u) << "the file opens in a new window";
    EXPECT_NE(app.made[1], first);
}

TEST_F(WindowEvents, DroppedFilesAreRoutedInDropOrder)
{
    auto held = document("held.hwp");
    auto a = document("a.hwp");
    auto b = document("b.hwp");
    auto notes = document("notes.txt");
    route_open_request(app, held);
    const auto holder = app.made.at(0);
    app.requests.clear();

    // Drop order is b, notes, held, a: b and a get new windows in that order, notes.txt is
    // refused, and held brings its holder forward.
    send("main", WindowEvent::Kind::FilesDropped, {b, notes, held, a});

    ASSERT_EQ(app.made.size(), 3u);
    EXPECT_THAT(host->frontend_ready(app.made[1]), ElementsAre(display(b)));
    EXPECT_THAT(host->frontend_ready(app.made[2]), ElementsAre(display(a)));
    EXPECT_THAT(app.requests, ElementsAre("unminimize:" + holder, "focus:" + holder));
    EXPECT_TRUE(host->frontend_ready("main").empty()) << "the window dropped on gets nothing";
}

TEST_F(WindowEvents, DragsWithoutADropAndOtherEventsDoNothing)
{
    auto a = document("a.hwp");
    host->frontend_ready("main");
    host->set_dirty("main", true);
    send("main", WindowEvent::Kind::DragOther, {a});
    send("main", WindowEvent::Kind::Other, {a});

    EXPECT_THAT(app.made, IsEmpty());
    EXPECT_THAT(app.events, IsEmpty());
    EXPECT_TRUE(host->is_dirty("main")) << "the record is still there";
}

TEST_F(WindowEvents, AfterItsPageWentADirtyWindowClosesAndItsFilesWaitForTheNextPage)
{
    auto a = document("a.hwp");
    route_open_request(app, a);
    const auto label = app.made.at(0);
    host->frontend_ready(label);
    host->set_dirty(label, true);
    ASSERT_TRUE(request_close(label));
    app.events.clear();

    // PageGone clears readiness and dirtiness but keeps the held file, which is queued again for
    // the next frontend_ready.
    send(label, WindowEvent::Kind::PageGone);

    EXPECT_FALSE(request_close(label)) << "the unsaved changes died with the page";
    EXPECT_THAT(app.events, IsEmpty()) << "nobody is asked";
    EXPECT_THAT(host->frontend_ready(label), ElementsAre(display(a)));
    route_open_request(app, a);
    EXPECT_EQ(app.made.size(), 1u) << "the window still holds its file";
}

} // namespace
} // namespace kelvoran::testing
