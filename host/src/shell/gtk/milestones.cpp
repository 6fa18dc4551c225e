/*
 * Writes named start milestones to the benchmark log; three of them are written at most once per
 * process, whichever threads reach them.
 */
#include "shell/gtk/milestones.h"

#include "shell/common/milestone_log.h"

#include <atomic>

namespace kelvoran {

namespace {

struct FirstTime {
    const char* name;
    std::atomic<bool> seen{false};
};

// In the order of FirstMilestone.
FirstTime first_times[] = {{"first-asset-request"}, {"frontend-ready"}, {"document-opened"}};

} // namespace

bool milestones_logged()
{
    return milestone_log_file() != nullptr;
}

void mark_milestone(const char* name)
{
    append_milestone(milestone_log_file(), name);
}

void mark_first(FirstMilestone milestone)
{
    auto& first = first_times[static_cast<int>(milestone)];
    // exchange hands back the old flag, so only the first of racing callers sees false and writes.
    if (!first.seen.exchange(true))
        mark_milestone(first.name);
}

} // namespace kelvoran
