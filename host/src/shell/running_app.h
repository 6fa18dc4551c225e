#pragma once

// The running application that AppBuilder::build makes: the App of the GTK shell. This header
// names no GTK type: the shell's state lives behind `Impl` (gtk/application.h).

#include "shell/app.h"
#include "shell/builder.h"

#include <memory>

namespace kelvoran {

class RunningApp final : public App {
public:
    struct Impl;
    explicit RunningApp(std::unique_ptr<Impl> impl);
    ~RunningApp() override;
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    Host& host() override;
    bool has_window(std::string_view label) override;
    std::expected<void, std::string> make_window(const WindowSettings& settings) override;
    void unminimize(std::string_view label) override;
    void focus(std::string_view label) override;
    void destroy(std::string_view label) override;
    std::expected<void, std::string> emit(std::string_view label, std::string_view event,
                                          std::string_view json_payload) override;
    std::optional<std::filesystem::path> show_file_dialog(const FileDialogRequest& request) override;
    std::optional<std::filesystem::path> documents_dir() override;
    void spawn(std::function<void()> task) override;

    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace kelvoran
