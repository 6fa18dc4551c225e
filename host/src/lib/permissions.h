#pragma once

// Which commands a window's page may invoke. Data fixed at build time; the shell checks every
// invocation against it before any handler runs.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran {

// The shell's own commands that pages may use, besides the twelve host commands.
inline constexpr std::string_view kListenCommand = "event_listen";
inline constexpr std::string_view kUnlistenCommand = "event_unlisten";
inline constexpr std::string_view kSetTitleCommand = "window_set_title";

// The twelve commands the host answers, by the names pages invoke them with.
inline constexpr std::string_view kHostCommands[] = {
    "confirm_close", "frontend_ready", "new_window",    "pick_open_file", "read_file", "recent_clear",
    "recent_list",   "recent_open",    "recent_remove", "save_as",        "save_over", "set_dirty",
};

// The labels of the windows that may invoke them: the first window and every document window.
inline constexpr std::string_view kMainWindowPattern = "main";
inline constexpr std::string_view kDocumentWindowPattern = "doc-*";

struct PermissionEntry {
    std::string identifier; // "allow-read-file", "deny-read-file", ...
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
};

struct CommandGrant {
    std::string command;
    std::vector<std::string> window_patterns;  // whole-label globs: "doc-*", "main"
    std::vector<std::string> webview_patterns; // none
    bool local_origin_only = true;             // the application origin only
};

struct Permissions {
    std::vector<PermissionEntry> manifest; // ascending identifiers
    std::vector<CommandGrant> grants;      // sorted by command
    std::vector<std::string> denied;       // empty
};

Permissions command_permissions();

// Whether `pattern` ("*" = any run of characters) matches the whole label, case-sensitively.
bool label_matches(std::string_view pattern, std::string_view label);

// The matching grant, or null when the invocation is refused.
const CommandGrant* admit(const Permissions& permissions, std::string_view command, std::string_view window_label,
                          std::string_view webview_label, bool from_application_origin);

} // namespace kelvoran
