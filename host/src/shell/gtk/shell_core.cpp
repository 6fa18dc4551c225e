/*
 * Looks up and keeps the shell's windows, which a label-keyed map owns, while a vector records the
 * order their labels were added. add_window and take_window change both together, and first_window
 * walks that order and returns the first label still found in the map.
 */
#include "shell/gtk/shell_core.h"

#include <algorithm>

namespace kelvoran {

ShellWindow* find_window(ShellCore& core, std::string_view label)
{
    auto found = core.windows.find(label);
    return found == core.windows.end() ? nullptr : found->second.get();
}

ShellWindow* find_window_by_view(ShellCore& core, WebKitWebView* view)
{
    for (auto& [label, window] : core.windows) {
        if (window->view == view)
            return window.get();
    }
    return nullptr;
}

ShellWindow* first_window(ShellCore& core)
{
    for (const auto& label : core.window_order) {
        if (auto* window = find_window(core, label))
            return window;
    }
    return nullptr;
}

void add_window(ShellCore& core, std::unique_ptr<ShellWindow> window)
{
    // Copied first: the window's own label cannot be read once it is moved below.
    auto label = window->label;
    core.windows.emplace(label, std::move(window));
    core.window_order.push_back(std::move(label));
}

std::unique_ptr<ShellWindow> take_window(ShellCore& core, std::string_view label)
{
    std::unique_ptr<ShellWindow> taken;
    if (auto found = core.windows.find(label); found != core.windows.end()) {
        taken = std::move(found->second);
        core.windows.erase(found);
    }
    std::erase(core.window_order, label);
    return taken;
}

} // namespace kelvoran
