#pragma once

// The system open and save dialogs, shown on the event-loop thread for a worker that waits.

#include "shell/app.h"

#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>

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
// decides: the chosen local path, or nothing for a cancel or an item without a local path.
// `closed` runs after the answer. Event-loop thread only.
void show_file_chooser(std::shared_ptr<FileDialogCall> call, const FileDialogRequest& request, GtkWindow* owner,
                       std::function<void(FileDialogCall*)> closed);

} // namespace kelvoran
