#pragma once

// The milestones that the benchmarks time from outside, as both the host and its web-process
// bridge write them: with KELVORAN_BENCH_LOG naming a file, each milestone is appended to it as
// a line "<name> <monotonic µs> <wall-clock µs>"; without it nothing is written, since the program
// has no diagnostics of its own. The monotonic clock is the system's, so the lines of several
// processes compare.

namespace kelvoran {

// The file named by KELVORAN_BENCH_LOG, or null.
const char* milestone_log_file();

// Appends the milestone `name` to `file` now, in one write, so lines of several threads or
// processes never mix. A name too long for a line is no milestone and is dropped.
void append_milestone(const char* file, const char* name);

} // namespace kelvoran
