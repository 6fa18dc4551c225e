#pragma once

// Window-state persistence: the windows' geometry by label, read from the window-state file when
// the application starts and written back off the event-loop thread, 400 ms after the first change
// of a burst, and at once when a window closes or the application ends with a write still due.
// A failed write costs only the restored geometry. Event-loop thread only.

#include "shell/common/task_runtime.h"
#include "shell/window_state.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelvoran {

class WindowStateStore {
public:
    WindowStateStore(std::filesystem::path file, TaskRuntime& tasks);
    ~WindowStateStore();
    WindowStateStore(const WindowStateStore&) = delete;
    WindowStateStore& operator=(const WindowStateStore&) = delete;

    // Reads the file; until then nothing is stored.
    void load();
    std::optional<WindowGeometry> stored(std::string_view label) const;

    // Keeps `geometry` for the window and writes it out soon, unless it is what is kept already.
    void remember(const std::string& label, const WindowGeometry& geometry);
    // Writes what is kept now.
    void flush();
    bool write_due() const { return timer_ != 0; }

private:
    struct Writer;

    std::filesystem::path file_;
    TaskRuntime& tasks_;
    WindowStates states_;
    std::uint64_t sequence_ = 0;
    unsigned timer_ = 0;
    std::shared_ptr<Writer> writer_;
};

} // namespace kelvoran
