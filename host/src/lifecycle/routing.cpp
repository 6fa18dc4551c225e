#include "lifecycle/routing.h"

#include "host/host.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace kelvoran {

namespace {

// Document windows are numbered once per process; a number whose window was never made stays
// used, so a label can never name two different windows.
std::atomic<std::uint32_t> document_window_counter{1};

constexpr std::string_view kMainLabel = "main";

// The JSON text of a string; a path that is not valid UTF-8 must still reach the page.
std::string json_string(std::string_view text)
{
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Every argument after the program's own path, joined onto `base` by the system's join rule: an
// absolute argument replaces the base, any other (even an empty one) is appended to it. Nothing is
// checked here; routing decides what a path is worth.
std::vector<std::filesystem::path> joined_arguments(const std::vector<std::string>& arguments,
                                                    const std::filesystem::path& base)
{
    std::vector<std::filesystem::path> paths;
    if (arguments.size() <= 1)
        return paths;
    paths.reserve(arguments.size() - 1);
    for (auto argument = arguments.begin() + 1; argument != arguments.end(); ++argument)
        paths.push_back(base / std::filesystem::path(*argument));
    return paths;
}

} // namespace

std::uint32_t next_document_window_number()
{
    return document_window_counter.fetch_add(1, std::memory_order_relaxed);
}

std::string document_window_label(std::uint32_t number)
{
    return "doc-" + std::to_string(number);
}

WindowSettings document_window_settings(std::string label)
{
    // Everything but the label is the shared default of the application's windows.
    WindowSettings settings;
    settings.label = std::move(label);
    return settings;
}

bool deliver_or_queue(App& app, std::string_view label, const std::filesystem::path& path)
{
    auto delivery = app.host().queue_open(label, path);
    if (!delivery)
        return false;
    if (const auto* deliver = std::get_if<Deliver>(&*delivery)) {
        // The path is granted and in the recent list either way, and nobody could be told of a
        // failed emit.
        (void)app.emit(label, "open-file", json_string(deliver->display_path));
    }
    return true;
}

std::expected<void, std::string> create_document_window(App& app, std::string_view label)
{
    return app.make_window(document_window_settings(std::string(label)));
}

void route_open_request(App& app, const std::filesystem::path& path)
{
    auto held = app.host().find_window_holding(path);
    if (!held)
        return;

    if (held->label) {
        // Bring the holder forward; nothing is sent to its page and the recent list keeps its order.
        if (app.has_window(*held->label)) {
            app.unminimize(*held->label);
            app.focus(*held->label);
        }
        return;
    }

    auto label = document_window_label(next_document_window_number());
    if (!create_document_window(app, label))
        return;
    deliver_or_queue(app, label, path);
}

std::vector<std::filesystem::path> startup_paths(const std::vector<std::string>& arguments,
                                                 const std::filesystem::path& current_dir)
{
    return joined_arguments(arguments, current_dir);
}

void deliver_startup_paths(App& app, const std::vector<std::string>& arguments, const std::filesystem::path& current_dir)
{
    for (const auto& path : startup_paths(arguments, current_dir)) {
        // "main" takes the first path the host accepts; a refused one leaves it free for the next.
        if (app.host().is_idle(kMainLabel) && deliver_or_queue(app, kMainLabel, path))
            continue;
        route_open_request(app, path);
    }
}

std::vector<std::filesystem::path> second_instance_paths(const std::vector<std::string>& arguments,
                                                         const std::string& working_dir)
{
    return joined_arguments(arguments, std::filesystem::path(working_dir));
}

void on_second_instance(App& app, std::vector<std::string> arguments, std::string working_dir)
{
    for (const auto& path : second_instance_paths(arguments, working_dir))
        route_open_request(app, path);
}

} // namespace kelvoran
