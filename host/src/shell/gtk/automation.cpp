/*
 * Turns on WebDriver automation for the web context only when KELVORAN_AUTOMATION is exactly "1".
 * Each session that starts is told the executable's name and the application's version, and every
 * request it makes for a web view is answered with the first window's view.
 */
#include "shell/gtk/automation.h"

#include <webkit2/webkit2.h>

#include <cstring>

namespace kelvoran {

namespace {

// The session drives the windows that exist; its first browsing context is the first window.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, Automation* automation)
{
    // With no window open, WebKit gets null and so no view to drive.
    auto* window = first_window(*automation->core);
    return window ? window->view : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, Automation* automation)
{
    const auto& context = *automation->context;
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, context.identity.executable.c_str());
    webkit_application_info_set_version(info, context.version.major, context.version.minor, context.version.patch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&on_create_web_view), automation);
}

} // namespace

bool allow_automation(WebKitWebContext* web_context, Automation& automation)
{
    const char* automation_switch = g_getenv("KELVORAN_AUTOMATION");
    // Any other value, including "true", "0" or an empty string, leaves automation refused.
    if (!automation_switch || std::strcmp(automation_switch, "1") != 0)
        return false;
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started", G_CALLBACK(&on_automation_started), &automation);
    return true;
}

} // namespace kelvoran
