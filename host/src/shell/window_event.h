#pragma once

// What the shell tells the window-event handlers about a window, on the event-loop thread: a
// close request (which a handler may refuse), the window's end, files dropped on it, whose paths
// reach the handlers while the page never sees the files, and the end of its page.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kelvoran {

struct WindowEvent {
    enum class Kind {
        CloseRequested, // `prevent_close` keeps the window open
        Destroyed,
        FilesDropped,   // `paths` in drop order
        DragOther,      // entered, over or left without a drop
        PageGone,       // its page went (web process ended, top frame left it); another one loads
        Other,          // resized, moved, focus, scale factor, theme
    };
    Kind kind = Kind::Other;
    std::vector<std::filesystem::path> paths;
    std::function<void()> prevent_close;
};

} // namespace kelvoran
