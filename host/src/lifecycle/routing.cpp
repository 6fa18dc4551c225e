#include "lifecycle/routing.h"

#include "host/host.h"
#include "host/system/text.h"

#include <nlohmann/json.hpp>

#include <type_traits>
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
// argument that names a drive or a share (or on Linux any absolute one) replaces the base, one
// that starts at a root keeps only the base's drive, any other (even an empty one) is appended.
// Nothing is checked here; routing decides what a path is worth.
#ifdef _WIN32
bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The system's join rule, written out: the compiler's library takes "\\server\share" for a
// rooted path without a drive and keeps the base's drive in front of it.
std::filesystem::path join(const std::filesystem::path& base, const std::filesystem::path& argument)
{
    const std::wstring& arg = argument.native();
    const bool names_drive = arg.size() >= 2 && arg[1] == L':';
    const bool names_share = arg.size() >= 2 && is_separator(arg[0]) && is_separator(arg[1]);
    if (names_drive || names_share)
        return argument;
    if (!arg.empty() && is_separator(arg[0]))
        return std::filesystem::path(base.root_name().native() + arg);
    std::wstring joined = base.native();
    if (!joined.empty() && !is_separator(joined.back()) && joined != base.root_name().native())
        joined += L'\\';
    return std::filesystem::path(joined + arg);
}
#else
std::filesystem::path join(const std::filesystem::path& base, const std::filesystem::path& argument)
{
    return base / argument;
}
#endif

template <typename Argument>
std::vector<std::filesystem::path> joined_arguments(const std::vector<Argument>& arguments,
                                                    const std::filesystem::path& base)
{
    std::vector<std::filesystem::path> paths;
    if (arguments.size() <= 1)
        return paths;
    paths.reserve(arguments.size() - 1);
    for (auto argument = arguments.begin() + 1; argument != arguments.end(); ++argument) {
        if constexpr (std::is_same_v<Argument, std::string>)
            paths.push_back(join(base, system::path_from_utf8(*argument))); // text from the shell
        else
            paths.push_back(join(base, std::filesystem::path(*argument))); // the system's own string
    }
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

namespace {

void deliver_paths_at_startup(App& app, const std::vector<std::filesystem::path>& paths)
{
    for (const auto& path : paths) {
        // "main" takes the first path the host accepts; a refused one leaves it free for the next.
        if (app.host().is_idle(kMainLabel) && deliver_or_queue(app, kMainLabel, path))
            continue;
        route_open_request(app, path);
    }
}

} // namespace

void deliver_startup_paths(App& app, const std::vector<std::string>& arguments, const std::filesystem::path& current_dir)
{
    deliver_paths_at_startup(app, startup_paths(arguments, current_dir));
}

#ifdef _WIN32
std::vector<std::filesystem::path> startup_paths(const std::vector<std::wstring>& arguments,
                                                 const std::filesystem::path& current_dir)
{
    return joined_arguments(arguments, current_dir);
}

void deliver_startup_paths(App& app, const std::vector<std::wstring>& arguments, const std::filesystem::path& current_dir)
{
    deliver_paths_at_startup(app, startup_paths(arguments, current_dir));
}
#endif

std::vector<std::filesystem::path> second_instance_paths(const std::vector<std::string>& arguments,
                                                         const std::string& working_dir)
{
    return joined_arguments(arguments, system::path_from_utf8(working_dir));
}

void on_second_instance(App& app, std::vector<std::string> arguments, std::string working_dir)
{
    for (const auto& path : second_instance_paths(arguments, working_dir))
        route_open_request(app, path);
}

} // namespace kelvoran
