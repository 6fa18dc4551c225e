/*
 * Checks the permission set that command_permissions builds and how admit and label_matches use
 * it. The manifest must hold an allow entry, then a deny entry, for each of twelve host commands
 * in name order, each naming its command with underscores. The grants must cover fifteen commands,
 * each for windows "doc-*" and "main" and for the local origin only. admit takes a command, a
 * window label, a webview label and a local-origin flag, and returns the matching grant or
 * nullptr, with the denied list overriding any grant. label_matches globs a whole label, with "*"
 * as its only wildcard.
 */
#include "lib/permissions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace kelvoran {
namespace {

// Sorted, and the grants must come in exactly this order; event_listen, event_unlisten and
// window_set_title are granted but have no manifest entries.
const std::vector<std::string> kGranted = {
    "confirm_close", "event_listen",  "event_unlisten", "frontend_ready", "new_window",
    "pick_open_file", "read_file",    "recent_clear",   "recent_list",    "recent_open",
    "recent_remove",  "save_as",      "save_over",      "set_dirty",      "window_set_title",
};

TEST(CommandPermissions, ManifestHasAnAllowAndADenyEntryPerHostCommandInOrder) {
    const Permissions permissions = command_permissions();
    std::vector<std::string> identifiers;
    for (const PermissionEntry& entry : permissions.manifest) identifiers.push_back(entry.identifier);
    EXPECT_EQ(identifiers, (std::vector<std::string>{
                               "allow-confirm-close", "allow-frontend-ready", "allow-new-window",
                               "allow-pick-open-file", "allow-read-file",     "allow-recent-clear",
                               "allow-recent-list",   "allow-recent-open",    "allow-recent-remove",
                               "allow-save-as",       "allow-save-over",      "allow-set-dirty",
                               "deny-confirm-close",  "deny-frontend-ready",  "deny-new-window",
                               "deny-pick-open-file", "deny-read-file",       "deny-recent-clear",
                               "deny-recent-list",    "deny-recent-open",     "deny-recent-remove",
                               "deny-save-as",        "deny-save-over",       "deny-set-dirty",
                           }));
    for (const PermissionEntry& entry : permissions.manifest) {
        const bool allow = entry.identifier.starts_with("allow-");
        // Strips "allow-" (6 characters) or "deny-" (5) and turns dashes back into underscores, so
        // "deny-pick-open-file" gives pick_open_file, which must be that entry's only denied
        // command while its allowed list stays empty.
        std::string command = entry.identifier.substr(allow ? 6 : 5);
        std::ranges::replace(command, '-', '_');
        EXPECT_EQ(entry.allowed_commands, allow ? std::vector{command} : std::vector<std::string>{}) << entry.identifier;
        EXPECT_EQ(entry.denied_commands, allow ? std::vector<std::string>{} : std::vector{command}) << entry.identifier;
    }
}

TEST(CommandPermissions, GrantsTheFifteenCommandsToMainAndDocumentWindowsOfTheLocalOrigin) {
    const Permissions permissions = command_permissions();
    std::vector<std::string> commands;
    for (const CommandGrant& grant : permissions.grants) {
        commands.push_back(grant.command);
        // Every grant goes by window label; no grant names a webview pattern.
        EXPECT_EQ(grant.window_patterns, (std::vector<std::string>{"doc-*", "main"})) << grant.command;
        EXPECT_TRUE(grant.webview_patterns.empty()) << grant.command;
        EXPECT_TRUE(grant.local_origin_only) << grant.command;
    }
    EXPECT_EQ(commands, kGranted);
    // Nothing is denied by default, so only the grants decide.
    EXPECT_TRUE(permissions.denied.empty());
}

// The same label is given as window and webview label. The cases show that command and label are
// matched exactly and case-sensitively, that "doc-" fits "doc-*" with an empty tail, that a remote
// origin is refused even for a granted command, and that names close to a grant (a plural, a
// dashed form, a manifest identifier) are refused.
TEST(Admit, ChecksCommandLabelAndOrigin) {
    const Permissions permissions = command_permissions();
    const struct {
        const char* command;
        const char* window;
        bool local;
        bool admitted;
    } cases[] = {
        {"read_file", "main", true, true},
        {"set_dirty", "doc-7", true, true},
        {"set_dirty", "doc-", true, true},
        {"recent_remove", "main", true, true},
        {"read_file", "Main", true, false},
        {"read_file", "main2", true, false},
        {"read_file", "doc7", true, false},
        {"read_file", "Doc-1", true, false},
        {"read_file", "", true, false},
        {"read_file", "main", false, false},
        {"frontend_ready", "doc-3", false, false},
        {"plugin_emit", "main", true, false},
        {"dialog_open", "main", true, false},
        {"window_state_restore", "main", true, false},
        {"read_files", "main", true, false},
        {"Read_file", "main", true, false},
        {"read-file", "main", true, false},
        {"allow-read-file", "main", true, false},
        {"", "main", true, false},
    };
    for (const auto& c : cases) {
        const CommandGrant* grant = admit(permissions, c.command, c.window, c.window, c.local);
        EXPECT_EQ(grant != nullptr, c.admitted) << c.command << " from " << c.window << (c.local ? "" : " (remote)");
        if (grant) {
            // The returned grant must be the one for the requested command, not merely a non-null
            // answer.
            EXPECT_EQ(grant->command, c.command);
        }
    }
}

TEST(Admit, EveryGrantedCommandIsAdmittedForEveryWindowTheHostMakes) {
    const Permissions permissions = command_permissions();
    for (const std::string& command : kGranted)
        for (const char* window : {"main", "doc-1", "doc-12345"}) {
            EXPECT_NE(admit(permissions, command, window, window, true), nullptr) << command << " " << window;
            EXPECT_EQ(admit(permissions, command, window, window, false), nullptr) << command << " " << window;
        }
}

TEST(Admit, TheDeniedListWinsOverAGrant) {
    Permissions permissions = command_permissions();
    // The denied list is a plain vector of command names; adding read_file refuses only that
    // command and leaves set_dirty admitted.
    permissions.denied.push_back("read_file");
    EXPECT_EQ(admit(permissions, "read_file", "main", "main", true), nullptr);
    EXPECT_NE(admit(permissions, "set_dirty", "main", "main", true), nullptr);
}

TEST(Admit, WebViewPatternsAdmitByTheWebViewsLabel) {
    Permissions permissions;
    // The fields are command, window patterns, webview patterns and the local-origin flag. This
    // grant names no window pattern, so admission must come from the fourth argument, the webview
    // label; with the labels swapped it is refused.
    permissions.grants.push_back({"read_file", {}, {"viewer-*"}, true});
    EXPECT_NE(admit(permissions, "read_file", "other", "viewer-1", true), nullptr);
    EXPECT_EQ(admit(permissions, "read_file", "viewer-1", "other", true), nullptr);
}

// Only "*" is a wildcard, matching any run including an empty one, and "?" is taken literally.
// "a*a*a" cannot match "aa" because its three literal a's need three characters; "*a" fails on
// "bab" because the match must reach the label's last character; an empty pattern matches only an
// empty label.
TEST(LabelMatches, GlobsTheWholeLabelCaseSensitively) {
    const struct {
        const char* pattern;
        const char* label;
        bool matches;
    } cases[] = {
        {"main", "main", true},   {"main", "mai", false},    {"main", "main2", false}, {"main", "Main", false},
        {"doc-*", "doc-", true},  {"doc-*", "doc-7", true},  {"doc-*", "doc7", false}, {"doc-*", "xdoc-1", false},
        {"*", "", true},          {"*", "anything", true},   {"", "", true},           {"", "a", false},
        {"a*b*c", "aXbYc", true}, {"a*b*c", "abc", true},    {"a*b*c", "acb", false},  {"a*b", "abb", true},
        {"*a", "bab", false},     {"*a", "aba", true},       {"a*a*a", "aa", false},   {"a*a*a", "aaa", true},
        {"**", "x", true},        {"d?c", "doc", false},     {"d?c", "d?c", true},
    };
    for (const auto& c : cases) EXPECT_EQ(label_matches(c.pattern, c.label), c.matches) << c.pattern << " ~ " << c.label;
}

} // namespace
} // namespace kelvoran
