#pragma once

// A later launch of the program as it reaches the running instance: its command line, its
// working directory and the desktop's token for its launch feedback.

#include <string>
#include <vector>

namespace kelvoran {

struct LaterLaunch {
    std::vector<std::string> arguments; // program path first
    std::string working_dir;
    // The startup-notification id (X11, DESKTOP_STARTUP_ID) and the activation token (Wayland,
    // XDG_ACTIVATION_TOKEN) the launch was started with; empty: none. The desktop shows the
    // launch as under way until a window comes up for it or the id is completed, and the id
    // carries the time of the user's action, which lets that window come forward.
    std::string startup_id;
    std::string activation_token;
    // The launching process, as the launch names it; 0: it did not say. Its routing waits until
    // that process has ended, so as not to compete with it for the processor.
    int launcher_pid = 0;
};

} // namespace kelvoran
