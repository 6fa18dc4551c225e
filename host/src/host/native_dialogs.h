#pragma once

// The dialog provider that the application installs: turns a request into the settings of a
// system file dialog and shows it through the running application.

#include "host/dialogs.h"

#include <atomic>

namespace kelvoran {

class App;
struct FileDialogRequest;

class NativeDialogs final : public Dialogs {
public:
    NativeDialogs() = default;

    // Fills the write-once application slot; a second call is ignored.
    void set_app(App& app);

    std::optional<std::filesystem::path> pick_open(const std::optional<std::filesystem::path>& start_folder,
                                                   std::string_view window_label) override;
    std::optional<std::filesystem::path> pick_save(const std::optional<std::filesystem::path>& start_folder,
                                                   std::string_view suggested_name, std::string_view extension,
                                                   std::string_view window_label) override;

private:
    std::atomic<App*> app_ = nullptr;
};

// The dialog settings for a request, without showing anything (`app` answers the Documents folder
// and whether the owner window is open).
FileDialogRequest open_dialog_request(App& app, const std::optional<std::filesystem::path>& start_folder,
                                      std::string_view window_label);
FileDialogRequest save_dialog_request(App& app, const std::optional<std::filesystem::path>& start_folder,
                                      std::string_view suggested_name, std::string_view extension,
                                      std::string_view window_label);

} // namespace kelvoran
