#pragma once

// The end of a later launch, which the running instance waits for before it routes the launch.
// The launching process waits for its status, which GIO sends from its own thread, and ends a
// millisecond later; making or raising a window meanwhile competes with it for the processor.
// Nobody sees a window come up a millisecond or two later, while a script that opens files one
// launch after another waits for each. Event-loop thread only.

#include <functional>

typedef struct _GDBusConnection GDBusConnection;

namespace kelvoran {

// The longest the routing waits for a launching process that does not end: the process id comes
// from the launch itself, and one that names some other process only delays its routing.
inline constexpr unsigned kLaunchEndWaitMs = 100;

// Calls `then` on the event loop once the process `launcher_pid` has ended, or kLaunchEndWaitMs
// have passed. A launch that named no process, or one that cannot be watched, waits only until
// everything queued on `bus` (its status among it) has been written; without a bus either,
// `then` is called at once. Call it once the launch's command-line handler has returned, when
// GIO has queued the status.
void when_launch_ended(int launcher_pid, GDBusConnection* bus, std::function<void()> then);

} // namespace kelvoran
