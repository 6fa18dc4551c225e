#pragma once

// The host's milestones of a start that the benchmarks time from outside, written as
// shell/common/milestone_log.h says: only when KELVORAN_BENCH_LOG names a file. The web-process
// bridge writes the page's own (document-read: the page has the bytes of its first read_file).

namespace kelvoran {

// Whether milestones are written at all.
bool milestones_logged();

// Writes the milestone `name` now. Any thread.
void mark_milestone(const char* name);

// The milestones that count only the first time they happen. DocumentOpened: the host has
// answered the first read_file (on the descriptor route: opened the file for the page).
enum class FirstMilestone { AssetRequest, FrontendReady, DocumentOpened };
void mark_first(FirstMilestone milestone);

} // namespace kelvoran
