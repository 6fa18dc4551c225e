#include "shell/gtk/milestones.h"

#include <glib.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace kelvoran {

namespace {

const char* log_file()
{
    static const char* const file = g_getenv("KELVORAN_BENCH_LOG");
    return file && *file ? file : nullptr;
}

struct FirstTime {
    const char* name;
    std::atomic<bool> seen{false};
};

// In the order of FirstMilestone.
FirstTime first_times[] = {{"first-asset-request"}, {"frontend-ready"}, {"document-read"}};

} // namespace

bool milestones_logged()
{
    return log_file() != nullptr;
}

void mark_milestone(const char* name)
{
    const char* file = log_file();
    if (!file)
        return;
    char line[256];
    int length = std::snprintf(line, sizeof line, "%s %lld %lld\n", name, static_cast<long long>(g_get_monotonic_time()),
                               static_cast<long long>(g_get_real_time()));
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof line)
        return; // a name that long is no milestone
    int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    (void)!::write(fd, line, static_cast<std::size_t>(length)); // one write: lines from threads never mix
    ::close(fd);
}

void mark_first(FirstMilestone milestone)
{
    auto& first = first_times[static_cast<int>(milestone)];
    if (!first.seen.exchange(true))
        mark_milestone(first.name);
}

} // namespace kelvoran
