#include "lib/permissions.h"

#include <algorithm>

namespace kelvoran {

namespace {

std::string kebab(std::string_view command) {
    std::string out(command);
    std::ranges::replace(out, '_', '-');
    return out;
}

} // namespace

Permissions command_permissions() {
    Permissions permissions;
    for (std::string_view command : kHostCommands) {
        permissions.manifest.push_back({"allow-" + kebab(command), {std::string(command)}, {}});
        permissions.manifest.push_back({"deny-" + kebab(command), {}, {std::string(command)}});
    }
    std::ranges::sort(permissions.manifest, {}, &PermissionEntry::identifier);

    // The grants come from the allow entries alone, plus the three shell commands the page interface uses.
    std::vector<std::string> granted(std::begin(kHostCommands), std::end(kHostCommands));
    for (std::string_view command : {kListenCommand, kUnlistenCommand, kSetTitleCommand}) granted.emplace_back(command);
    std::ranges::sort(granted);
    for (std::string& command : granted)
        permissions.grants.push_back({std::move(command),
                                      {std::string(kDocumentWindowPattern), std::string(kMainWindowPattern)},
                                      {},
                                      true});
    return permissions;
}

bool label_matches(std::string_view pattern, std::string_view label) {
    // Greedy glob with one backtrack point: the last "*" seen and where its run would end.
    std::size_t p = 0, l = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (l < label.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = l;
        } else if (p < pattern.size() && pattern[p] == label[l]) {
            ++p;
            ++l;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            l = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

const CommandGrant* admit(const Permissions& permissions, std::string_view command, std::string_view window_label,
                          std::string_view webview_label, bool from_application_origin) {
    if (std::ranges::find(permissions.denied, command) != permissions.denied.end()) return nullptr;
    const auto matches_any = [](const std::vector<std::string>& patterns, std::string_view label) {
        return std::ranges::any_of(patterns, [&](const std::string& pattern) { return label_matches(pattern, label); });
    };
    for (const CommandGrant& grant : permissions.grants) {
        if (grant.command != command) continue;
        // A grant for remote origins would need URL patterns, which this set never has: such a grant
        // admits nothing, and no page of another origin is ever admitted.
        if (!grant.local_origin_only || !from_application_origin) continue;
        if (matches_any(grant.window_patterns, window_label) || matches_any(grant.webview_patterns, webview_label))
            return &grant;
    }
    return nullptr;
}

} // namespace kelvoran
