#include "shell/gtk/page_life.h"

#include "shell/common/ipc_protocol.h"

#include <webkit2/webkit2.h>

namespace kelvoran {

namespace {

// Pages that die this often in a row before one finishes loading are not loaded again: the window
// then stays empty, and can still be closed.
constexpr int kReloadsWithoutALoad = 3;

void load_application_page(ShellWindow& w)
{
    if (w.page_deaths > kReloadsWithoutALoad)
        return;
    webkit_web_view_load_uri(w.view, application_page_uri(w.settings.page).c_str());
}

void report_page_gone(ShellWindow& w)
{
    w.page_loaded = false;
    std::string label = w.label;
    WindowEvent event;
    event.kind = WindowEvent::Kind::PageGone;
    w.core->window_event(label, event);
}

// Loads the page again from the loop, out of the web view's own signal emission.
void load_application_page_soon(ShellWindow& w)
{
    w.core->queue->post([core = w.core, label = w.label] {
        if (auto* still = find_window(*core, label); still && !still->destroying)
            load_application_page(*still);
    });
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, ShellWindow* w)
{
    if (event == WEBKIT_LOAD_STARTED) {
        w->subscriptions.clear();
        return;
    }
    if (event == WEBKIT_LOAD_FINISHED) {
        w->page_deaths = 0;
        return;
    }
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    // The top frame has a new document: whatever the page before it held has gone.
    if (w->page_loaded)
        report_page_gone(*w);
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && is_application_uri(uri)) {
        w->page_loaded = true;
        return;
    }
    ++w->page_deaths;
    load_application_page_soon(*w);
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, ShellWindow* w)
{
    w->subscriptions.clear();
    ++w->page_deaths;
    report_page_gone(*w);
    load_application_page_soon(*w);
}

} // namespace

void attach_page_life(ShellWindow& window)
{
    g_signal_connect(window.view, "load-changed", G_CALLBACK(&on_load_changed), &window);
    g_signal_connect(window.view, "web-process-terminated", G_CALLBACK(&on_web_process_terminated), &window);
}

} // namespace kelvoran
