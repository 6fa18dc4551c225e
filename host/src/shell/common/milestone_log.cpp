/*
 * Appends timestamped benchmark milestones to a file named by an environment variable, reading the
 * variable once and opening the file anew for each line.
 */
#include "shell/common/milestone_log.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace kelvoran {

namespace {

long long microseconds(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    // Seconds and nanoseconds fold into microseconds: 2 s and 1,500,000 ns give 2,001,500.
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

const char* milestone_log_file()
{
    // Read on the first call only and then cached for the process; an empty value counts as unset.
    static const char* const file = [] {
        const char* named = std::getenv("KELVORAN_BENCH_LOG");
        return named && *named ? named : nullptr;
    }();
    return file;
}

void append_milestone(const char* file, const char* name)
{
    if (!file)
        return;
    char line[256];
    int length = std::snprintf(line, sizeof line, "%s %lld %lld\n", name, microseconds(CLOCK_MONOTONIC),
                               microseconds(CLOCK_REALTIME));
    // snprintf reports the untruncated length, so 256 or more means the line was cut, and it is
    // dropped.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof line)
        return;
    int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    (void)!::write(fd, line, static_cast<std::size_t>(length));
    ::close(fd);
}

} // namespace kelvoran
