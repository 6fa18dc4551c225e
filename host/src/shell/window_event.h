#pragma once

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
        Other,          // resized, moved, focus, scale factor, theme
    };
    Kind kind = Kind::Other;
    std::vector<std::filesystem::path> paths;
    std::function<void()> prevent_close;
};

} // namespace kelvoran
