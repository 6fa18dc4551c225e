#pragma once

// The system open and save dialogs, shown on the event-loop thread for a worker that waits. When
// the application ends, every dialog still open answers that nothing was chosen; when its owner
// window goes, a dialog closes and answers so too.

#include "shell/app.h"
#include "shell/glib/main_queue.h"
#include "shell/gtk/shell_core.h"

#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GtkWindow GtkWindow;

namespace kelvoran {

// The answer of one dialog, given once; the asking worker waits on `future()`.
class FileDialogCall {
public:
    std::future<std::optional<std::filesystem::path>> future() { return promise_.get_future(); }
    void answer(std::optional<std::filesystem::path> path)
    {
        if (answered_)
            return;
        answered_ = true;
        promise_.set_value(std::move(path));
    }

private:
    std::promise<std::optional<std::filesystem::path>> promise_;
    bool answered_ = false; // event-loop thread only
};

// A glob that matches "*.<extension>" in any letter case ("hwp" gives "*.[hH][wW][pP]").
std::string case_insensitive_pattern(std::string_view extension);

// Shows the dialog (modal, transient for `owner` when given) and answers `call` when the user
// decides: the chosen local path, or nothing for a cancel or an item without a local path; when
// `owner` is destroyed first, the dialog closes and answers nothing. `closed` runs after the
// answer. Event-loop thread only.
void show_file_chooser(std::shared_ptr<FileDialogCall> call, const FileDialogRequest& request, GtkWindow* owner,
                       std::function<void(FileDialogCall*)> closed);

// The dialogs open now. Event-loop thread only.
struct OpenDialogs {
    std::vector<std::shared_ptr<FileDialogCall>> calls;
};

// Shows the dialog on the event-loop thread, modal to the owner window when it is open, and
// blocks the calling worker until the user decides; nothing when called on the event-loop thread
// itself (which the answer needs) or when the loop ends first.
std::optional<std::filesystem::path> ask_file_dialog(ShellCore& core, OpenDialogs& dialogs,
                                                     const FileDialogRequest& request);

// Answers every open dialog with nothing. Event-loop thread only.
void answer_open_dialogs(OpenDialogs& dialogs);

} // namespace kelvoran
