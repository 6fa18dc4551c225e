/* The milestones of the bare yardsticks: with the variable `log_variable` naming a file, each
 * milestone is appended to it as "<name> <monotonic µs> <wall-clock µs>", the lines the program
 * itself writes for KELVORAN_BENCH_LOG. Without it nothing is written. */
#pragma once

#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <unistd.h>

static inline void bare_mark(const char *log_variable, const char *name)
{
    const char *file = g_getenv(log_variable);
    if (!file || !*file)
        return;
    char line[128];
    int length = snprintf(line, sizeof line, "%s %lld %lld\n", name, (long long)g_get_monotonic_time(),
                          (long long)g_get_real_time());
    int fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (write(fd, line, (size_t)length) < 0) {
        /* nothing to tell anyone */
    }
    close(fd);
}

/* The same, for a milestone that counts only the first time. */
static inline void bare_mark_once(gboolean *seen, const char *log_variable, const char *name)
{
    if (*seen)
        return;
    *seen = TRUE;
    bare_mark(log_variable, name);
}
