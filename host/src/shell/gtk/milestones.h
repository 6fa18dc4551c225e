#pragma once

// The milestones of a start that the benchmarks time from outside. With KELVORAN_BENCH_LOG naming
// a file, each appears in it as a line "<name> <monotonic µs> <wall-clock µs>"; without it nothing
// is written: the program has no diagnostics of its own.

namespace kelvoran {

// Whether milestones are written at all.
bool milestones_logged();

// Writes the milestone `name` now. Any thread.
void mark_milestone(const char* name);

// The milestones that count only the first time they happen.
enum class FirstMilestone { AssetRequest, FrontendReady, DocumentRead };
void mark_first(FirstMilestone milestone);

} // namespace kelvoran
