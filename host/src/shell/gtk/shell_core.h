#pragma once

// What every part of the GTK shell shares: the application's windows by label, in the order they
// were made, the queue of work for the event-loop thread, and the later launch being routed.
// Everything else belongs to the part that uses it. Event-loop thread only, apart from `queue`.

#include "lib/window_settings.h"
#include "shell/glib/main_queue.h"
#include "shell/window_event.h"
#include "shell/window_state.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace kelvoran {

struct ShellCore;
class WindowStateStore;
struct DescriptorRoute;

// One window of the application: the GTK window, its web view and what the shell keeps about it.
struct ShellWindow {
    ShellCore* core = nullptr;
    WindowStateStore* state_store = nullptr;     // none: the window's geometry is not kept
    DescriptorRoute* descriptor_route = nullptr; // where the page's user messages go
    std::string label;
    WindowSettings settings;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    std::set<std::string, std::less<>> subscriptions; // events the page listens to
    bool page_loaded = false; // the top frame holds the application's page (page_life.h)
    int page_deaths = 0;      // pages gone since one last finished loading
    bool destroying = false;
    bool iconified = false;
    // Unminimising was asked for and the window manager has not yet said it is done: the window
    // counts as restored for a focus request that follows.
    bool restore_asked = false;
    bool maximized = false;
    bool fullscreen = false;
    std::optional<WindowGeometry> geometry; // the last normal (not maximised) geometry
};

struct ShellCore {
    std::shared_ptr<MainQueue> queue;
    // Hands an event of the window `label` to the application's window-event handlers.
    std::function<void(std::string_view label, WindowEvent& event)> window_event;

    std::map<std::string, std::unique_ptr<ShellWindow>, std::less<>> windows;
    std::vector<std::string> window_order; // labels in order of making

    // The launch-feedback id of the later launch being routed now, until a window takes it
    // (launch_notice.h).
    std::optional<std::string> launch_notice;
};

ShellWindow* find_window(ShellCore& core, std::string_view label);
ShellWindow* find_window_by_view(ShellCore& core, WebKitWebView* view);
// The first window still open, in order of making.
ShellWindow* first_window(ShellCore& core);

void add_window(ShellCore& core, std::unique_ptr<ShellWindow> window);
// Takes the window out of the table; the caller decides when it goes.
std::unique_ptr<ShellWindow> take_window(ShellCore& core, std::string_view label);

} // namespace kelvoran
