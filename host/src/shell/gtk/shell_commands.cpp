/*
 * Handles the commands the shell answers itself and delivers events to pages. Listen and unlisten
 * edit the calling window's subscription set, and set-title retitles the window; each answers null
 * even when no window has the request's label, and answers an error only when string_argument
 * fails. emit_to_page runs the given script only when the page subscribed and the view is at an
 * application URI.
 */
#include "shell/gtk/shell_commands.h"

#include "lib/permissions.h"
#include "shell/common/ipc_protocol.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace kelvoran {

bool run_shell_command(ShellCore& core, CommandRequest& request)
{
    bool listen = request.command == kListenCommand;
    if (listen || request.command == kUnlistenCommand) {
        auto event = string_argument(request, "event");
        if (!event) {
            request.responder.send(Reply::error(event.error()));
            // True: the request was the shell's and is already answered.
            return true;
        }
        if (auto* w = find_window(core, request.window_label)) {
            if (listen)
                w->subscriptions.insert(*event);
            else if (auto found = w->subscriptions.find(*event); found != w->subscriptions.end())
                w->subscriptions.erase(found);
        }
        request.responder.send(Reply::null());
        return true;
    }
    if (request.command == kSetTitleCommand) {
        auto title = string_argument(request, "title");
        if (!title) {
            request.responder.send(Reply::error(title.error()));
            return true;
        }
        if (auto* w = find_window(core, request.window_label))
            gtk_window_set_title(w->window, title->c_str());
        request.responder.send(Reply::null());
        return true;
    }
    // False leaves the request and its responder untouched.
    return false;
}

std::expected<void, std::string> emit_to_page(ShellCore& core, const std::string& label, const std::string& event,
                                              const std::string& script)
{
    auto* w = find_window(core, label);
    if (!w)
        return std::unexpected("no window with the label `" + label + "`");
    // A page that did not subscribe is no error: success with nothing run.
    if (!w->subscriptions.contains(event))
        return {};
    const char* uri = webkit_web_view_get_uri(w->view);
    if (!uri || !is_application_uri(uri))
        return {};
    // No callback, so the script's result and any error in it go unseen.
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return {};
}

} // namespace kelvoran
