#pragma once

// Routing every open request (command line, second launch, dropped files, the open dialog, the
// recent list) to exactly one window, and making document windows.

#include "lib/window_settings.h"
#include "shell/app.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran {

// The next number of the process-wide document-window counter (1, 2, ...); each is handed out once.
std::uint32_t next_document_window_number();
// "doc-" followed by the number in decimal.
std::string document_window_label(std::uint32_t number);
// The settings of a document window with that label.
WindowSettings document_window_settings(std::string label);

bool deliver_or_queue(App& app, std::string_view label, const std::filesystem::path& path);
std::expected<void, std::string> create_document_window(App& app, std::string_view label);
void route_open_request(App& app, const std::filesystem::path& path);

std::vector<std::filesystem::path> startup_paths(const std::vector<std::string>& arguments,
                                                 const std::filesystem::path& current_dir);
void deliver_startup_paths(App& app, const std::vector<std::string>& arguments, const std::filesystem::path& current_dir);
#ifdef _WIN32
// The arguments as the system split them (UTF-16), never converted to text on the way.
std::vector<std::filesystem::path> startup_paths(const std::vector<std::wstring>& arguments,
                                                 const std::filesystem::path& current_dir);
void deliver_startup_paths(App& app, const std::vector<std::wstring>& arguments, const std::filesystem::path& current_dir);
#endif

std::vector<std::filesystem::path> second_instance_paths(const std::vector<std::string>& arguments,
                                                         const std::string& working_dir);
void on_second_instance(App& app, std::vector<std::string> arguments, std::string working_dir);

} // namespace kelvoran
