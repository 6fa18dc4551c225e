#pragma once

#include <optional>
#include <string>

namespace kelvoran {

// The settings of one window: "main" from the configuration, document windows made at run time.
struct WindowSettings {
    std::string label;
    std::string page = "index.html"; // key below the application origin
    std::string title = "퀘도란";
    int width = 1280;  // inner size, logical pixels
    int height = 860;
    int min_width = 960;
    int min_height = 640;
    std::optional<int> max_width;  // none
    std::optional<int> max_height;
    bool centered = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool visible = true;
    bool focused = true;
    bool decorations = true;
    bool maximized = false;
    bool fullscreen = false;
    bool always_on_top = false;
    bool file_drop = true;      // dropped files reach the host as window events
    bool zoom_hotkeys = false;  // the web view's own zoom shortcuts
    bool javascript = true;
    bool autofill = true;
};

} // namespace kelvoran
