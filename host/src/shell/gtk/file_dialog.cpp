/*
 * Shows native open and save choosers on the event-loop thread for a worker that blocks on a
 * future. ask_file_dialog posts open_dialog to the queue and waits. open_dialog picks the owner
 * window, records the call in OpenDialogs and shows the chooser. A heap-allocated OpenChooser ties
 * the call, the dialog and the owner's destroy signal together until finish answers, runs `closed`
 * (which removes the call from OpenDialogs) and deletes it. answer_open_dialogs answers whatever
 * is still recorded.
 */
#include "shell/gtk/file_dialog.h"

#include <gtk/gtk.h>

#include <cctype>

namespace kelvoran {

// Each letter becomes a two-case class, and glob characters become one-character classes so they
// match only themselves. Other characters, digits and dots included, are copied, so "Md?" gives
// "*.[mM][dD][?]".
std::string case_insensitive_pattern(std::string_view extension)
{
    std::string pattern = "*.";
    for (char c : extension) {
        auto byte = static_cast<unsigned char>(c);
        if (std::isalpha(byte)) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(byte));
            pattern += static_cast<char>(std::toupper(byte));
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

namespace {

// Lives on the heap from show_file_chooser until finish, and holds the dialog's reference from
// gtk_file_chooser_native_new.
struct OpenChooser {
    std::shared_ptr<FileDialogCall> call;
    std::function<void(FileDialogCall*)> closed;
    GtkNativeDialog* dialog = nullptr;
    GtkWindow* owner = nullptr; // none: the dialog has no owner
};

// Answers the call once, lets go of the dialog and of its owner, and forgets the chooser.
void finish(OpenChooser* open, std::optional<std::filesystem::path> chosen)
{
    GtkNativeDialog* dialog = open->dialog;
    // Both handlers are disconnected first, so no later signal can reach the OpenChooser deleted
    // below.
    g_signal_handlers_disconnect_by_data(dialog, open);
    if (open->owner)
        g_signal_handlers_disconnect_by_data(open->owner, open);
    // A call already answered by answer_open_dialogs ignores this second answer.
    open->call->answer(std::move(chosen));
    if (open->closed)
        open->closed(open->call.get());
    // The dialog pointer was copied out beforehand, because the OpenChooser is gone by the time
    // the idle callback unrefs it.
    delete open;
    // Released once its own signal emission is over.
    g_idle_add(
        [](gpointer data) -> gboolean {
            g_object_unref(data);
            return G_SOURCE_REMOVE;
        },
        dialog);
}

void on_response(GtkNativeDialog* dialog, gint response, OpenChooser* open)
{
    std::optional<std::filesystem::path> chosen;
    // Only an accept gives a path; any other response answers nothing.
    if (response == GTK_RESPONSE_ACCEPT) {
        if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))) {
            // An item without a local path (a remote location) counts as no choice.
            if (char* path = g_file_get_path(file)) {
                chosen = std::filesystem::path(path);
                g_free(path);
            }
            g_object_unref(file);
        }
    }
    finish(open, std::move(chosen));
}

// A dialog does not outlive the window it belongs to: it closes with it, as cancelled.
void on_owner_destroyed(GtkWidget*, OpenChooser* open)
{
    // Hidden before finish, which answers nothing and drops the dialog.
    gtk_native_dialog_hide(open->dialog);
    finish(open, std::nullopt);
}

} // namespace

void show_file_chooser(std::shared_ptr<FileDialogCall> call, const FileDialogRequest& request, GtkWindow* owner,
                       std::function<void(FileDialogCall*)> closed)
{
    bool save = request.kind == FileDialogRequest::Kind::Save;
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(request.title.c_str(), owner,
                                    save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    gtk_file_chooser_set_local_only(chooser, TRUE);

    if (!request.filter_extensions.empty()) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, request.filter_name.c_str());
        for (const auto& extension : request.filter_extensions)
            gtk_file_filter_add_pattern(filter, case_insensitive_pattern(extension).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
        // The filter is also made the current one, so it applies from the moment the dialog opens.
        gtk_file_chooser_set_filter(chooser, filter);
    }
    if (request.start_folder) // handed over as given; the dialog copes with one that is gone
        gtk_file_chooser_set_current_folder(chooser, request.start_folder->c_str());
    if (save) {
        // A save asks before replacing an existing file and starts from the suggested name.
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
    }

    // Freed only by finish, which runs on a response or on the owner's destruction.
    auto* open = new OpenChooser{std::move(call), std::move(closed), GTK_NATIVE_DIALOG(dialog), owner};
    g_signal_connect(dialog, "response", G_CALLBACK(&on_response), open);
    if (owner)
        g_signal_connect(owner, "destroy", G_CALLBACK(&on_owner_destroyed), open);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

namespace {

void open_dialog(ShellCore& core, OpenDialogs& dialogs, std::shared_ptr<FileDialogCall> call,
                 const FileDialogRequest& request)
{
    GtkWindow* owner = nullptr;
    if (request.owner_label) {
        // A window that is being destroyed is treated as none, so the dialog has no owner rather
        // than one that is going away.
        if (auto* w = find_window(core, *request.owner_label); w && !w->destroying)
            owner = w->window;
    }
    // Recorded before showing, so answer_open_dialogs can reach it. The `closed` callback holds
    // `dialogs` by reference, so OpenDialogs must outlive every open chooser.
    dialogs.calls.push_back(call);
    show_file_chooser(call, request, owner, [&dialogs](FileDialogCall* done) {
        std::erase_if(dialogs.calls, [done](const auto& item) { return item.get() == done; });
    });
}

} // namespace

std::optional<std::filesystem::path> ask_file_dialog(ShellCore& core, OpenDialogs& dialogs,
                                                     const FileDialogRequest& request)
{
    // The dialog answers through the event loop, so that thread can never wait for it.
    if (core.queue->on_loop_thread())
        return std::nullopt;
    auto call = std::make_shared<FileDialogCall>();
    auto answer = call->future();
    // The request is copied into the task; the call moves with it, while this thread keeps only
    // the future.
    bool posted = core.queue->post([&core, &dialogs, call = std::move(call), request]() mutable {
        open_dialog(core, dialogs, std::move(call), request);
    });
    // A queue that refused the task will never open the dialog, so there is nothing to wait for.
    if (!posted)
        return std::nullopt;
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return std::nullopt; // the loop ended before the dialog could open
    }
}

void answer_open_dialogs(OpenDialogs& dialogs)
{
    // The dialogs stay shown. Their later finish answers again, which FileDialogCall ignores, and
    // their erase finds the list already empty.
    for (auto& call : dialogs.calls)
        call->answer(std::nullopt);
    dialogs.calls.clear();
}

} // namespace kelvoran
