/*
 * Keeps work in a deque in arrival order, with tickets that increase from 1. ready marks one
 * entry, then hands out the run of ready entries at the front.
 */
#include "shell/common/in_order.h"

#include <algorithm>

namespace kelvoran {

InOrder::Ticket InOrder::arrive(std::function<void()> work)
{
    entries_.push_back(Entry{next_, std::move(work), false});
    return next_++;
}

std::vector<std::function<void()>> InOrder::ready(Ticket ticket)
{
    // The search is linear. An unknown ticket, or one already handed out, gives nothing.
    auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.ticket == ticket; });
    if (found == entries_.end())
        return {};
    found->ready = true;
    std::vector<std::function<void()>> runnable;
    // For example, with tickets 1, 2 and 3 waiting, ready(2) gives nothing. ready(1) then gives
    // the work of 1 and 2, and 3 stays waiting.
    while (!entries_.empty() && entries_.front().ready) {
        runnable.push_back(std::move(entries_.front().work));
        entries_.pop_front();
    }
    return runnable;
}

} // namespace kelvoran
