#include "shell/gtk/launch_end.h"

#include <gio/gio.h>
#include <glib-unix.h>

#include <cerrno>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>

namespace kelvoran {

namespace {

struct EndWait {
    std::function<void()> then;
    int pidfd = -1;
    guint watch = 0;
    guint timeout = 0;
};

void finish(EndWait* wait)
{
    std::unique_ptr<EndWait> done(wait);
    // The source that fired has cleared its own id and is removed by returning.
    if (done->watch)
        g_source_remove(done->watch);
    if (done->timeout)
        g_source_remove(done->timeout);
    if (done->pidfd >= 0)
        ::close(done->pidfd);
    done->then();
}

gboolean on_process_ended(gint, GIOCondition, gpointer data)
{
    auto* wait = static_cast<EndWait*>(data);
    wait->watch = 0;
    finish(wait);
    return G_SOURCE_REMOVE;
}

gboolean on_waited_long_enough(gpointer data)
{
    auto* wait = static_cast<EndWait*>(data);
    wait->timeout = 0;
    finish(wait);
    return G_SOURCE_REMOVE;
}

void on_bus_written(GObject* bus, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<std::function<void()>> then(static_cast<std::function<void()>*>(data));
    // Routed whether or not the bus could be written: the launch is this process's to route.
    (void)g_dbus_connection_flush_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    (*then)();
}

// A descriptor that becomes readable when the process ends; -1 with errno set when there is none.
int watch_process(int pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

void when_launch_ended(int launcher_pid, GDBusConnection* bus, std::function<void()> then)
{
    if (launcher_pid > 0) {
        int pidfd = watch_process(launcher_pid);
        if (pidfd < 0 && errno == ESRCH)
            return then(); // ended already
        if (pidfd >= 0) {
            auto* wait = new EndWait{std::move(then), pidfd};
            wait->watch = g_unix_fd_add(pidfd, G_IO_IN, &on_process_ended, wait);
            wait->timeout = g_timeout_add(kLaunchEndWaitMs, &on_waited_long_enough, wait);
            return;
        }
    }
    if (bus) {
        g_dbus_connection_flush(bus, nullptr, &on_bus_written, new std::function<void()>(std::move(then)));
        return;
    }
    then();
}

} // namespace kelvoran
