#pragma once

// A window of the application: making it with its web view (size and position from the stored
// geometry when there is one), each window a modality group of its own, so that a dialog holds
// back its owner alone; and what its own signals do: a close request goes to the application's
// handlers, which may keep the window open; a destroyed window leaves the table after its
// geometry is written; moves, resizes and state changes update the geometry kept for it.
// Event-loop thread only.

#include "lib/window_settings.h"
#include "shell/gtk/shell_core.h"
#include "shell/gtk/web_context.h"
#include "shell/gtk/window_state_store.h"

#include <expected>
#include <string>
#include <string_view>

typedef struct _GtkApplication GtkApplication;
typedef struct _GdkPixbuf GdkPixbuf;

namespace kelvoran {

// What making a window takes.
struct WindowMaker {
    ShellCore* core = nullptr;
    GtkApplication* application = nullptr;
    WebContext web;
    GdkPixbuf* icon = nullptr; // none: the system's
    bool automation = false;   // web views that a WebDriver session may drive
    WindowStateStore* state_store = nullptr;
    DescriptorRoute* descriptor_route = nullptr;
};

// Makes the window and starts loading its page; an error when the label is empty or taken.
std::expected<void, std::string> make_window(WindowMaker& maker, const WindowSettings& settings);

void unminimize_window(ShellCore& core, std::string_view label);
// Brings the window forward with focus, when it is shown and not minimised (a window that
// unminimize_window is restoring counts as not minimised).
void focus_window(ShellCore& core, std::string_view label);
// Destroys the window without a close request.
void destroy_window(ShellCore& core, std::string_view label);

// Stops the windows' own signals from reaching the shell, which is going.
void disconnect_windows(ShellCore& core);

} // namespace kelvoran
