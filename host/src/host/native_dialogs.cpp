#include "host/native_dialogs.h"

#include "shell/app.h"

namespace kelvoran {
namespace {

// The settings every dialog shares: where it starts and which window it is modal to.
void prepare(App& app, FileDialogRequest& request, const std::optional<std::filesystem::path>& start_folder,
             std::string_view window_label)
{
    // The window's own folder is handed on as it is, even if it has gone since; the system dialog
    // copes with that better than a guess here would.
    request.start_folder = start_folder ? start_folder : app.documents_dir();
    if (app.has_window(window_label))
        request.owner_label = std::string(window_label);
}

std::optional<std::filesystem::path> chosen_file(std::optional<std::filesystem::path> answer)
{
    // An empty answer names no file; the callers take it as a cancel.
    if (answer && answer->empty())
        return std::nullopt;
    return answer;
}

} // namespace

void NativeDialogs::set_app(App& app)
{
    App* expected = nullptr;
    app_.compare_exchange_strong(expected, &app, std::memory_order_acq_rel);
}

std::optional<std::filesystem::path> NativeDialogs::pick_open(const std::optional<std::filesystem::path>& start_folder,
                                                              std::string_view window_label)
{
    App* app = app_.load(std::memory_order_acquire);
    if (!app)
        return std::nullopt;
    return chosen_file(app->show_file_dialog(open_dialog_request(*app, start_folder, window_label)));
}

std::optional<std::filesystem::path> NativeDialogs::pick_save(const std::optional<std::filesystem::path>& start_folder,
                                                              std::string_view suggested_name,
                                                              std::string_view extension, std::string_view window_label)
{
    App* app = app_.load(std::memory_order_acquire);
    if (!app)
        return std::nullopt;
    return chosen_file(
        app->show_file_dialog(save_dialog_request(*app, start_folder, suggested_name, extension, window_label)));
}

FileDialogRequest open_dialog_request(App& app, const std::optional<std::filesystem::path>& start_folder,
                                      std::string_view window_label)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.title = "열기";
    request.filter_name = "한글 문서 (*.hwp;*.hwpx)";
    request.filter_extensions = {"hwp", "hwpx"};
    prepare(app, request, start_folder, window_label);
    return request;
}

FileDialogRequest save_dialog_request(App& app, const std::optional<std::filesystem::path>& start_folder,
                                      std::string_view suggested_name, std::string_view extension,
                                      std::string_view window_label)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    // Compared byte for byte: the caller hands over the extension in lower case.
    if (extension == "hwpx") {
        request.title = "다른 이름으로 저장하기";
        request.filter_name = "한글 표준 문서 (*.hwpx)";
        request.filter_extensions = {"hwpx"};
    } else if (extension == "pdf") {
        request.title = "PDF로 저장하기";
        request.filter_name = "PDF 문서 (*.pdf)";
        request.filter_extensions = {"pdf"};
    } else {
        request.title = "다른 이름으로 저장하기";
        request.filter_name = "한글 문서 (*.hwp)";
        request.filter_extensions = {std::string(extension)};
    }
    request.suggested_name = std::string(suggested_name);
    prepare(app, request, start_folder, window_label);
    return request;
}

} // namespace kelvoran
