/*
 * Connects two WebKit signal handlers to a window's view: one refuses every new-window request and
 * every navigation whose URI is missing or rejected by navigation_allowed, and the other answers
 * create with no widget.
 */
#include "shell/gtk/page_policy.h"

#include "shell/common/ipc_protocol.h"

#include <webkit2/webkit2.h>

namespace kelvoran {

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          ShellWindow* window)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        // page_loaded goes along so that the check can differ before and after the application's
        // page is in place.
        if (!uri || !navigation_allowed(uri, window->page_loaded)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    // FALSE leaves every decision not refused above to WebKit's default handling.
    return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, ShellWindow*)
{
    return nullptr; // pages never open windows of their own
}

} // namespace

void attach_page_policy(ShellWindow& window)
{
    // The window's address is the data of both handlers, and on_decide_policy reads it, so the
    // ShellWindow must outlive the view's signals.
    g_signal_connect(window.view, "decide-policy", G_CALLBACK(&on_decide_policy), &window);
    g_signal_connect(window.view, "create", G_CALLBACK(&on_create), &window);
}

} // namespace kelvoran
