#pragma once

// Work that becomes ready out of order but must run in the order it came. Later launches are
// each routed only once their own wait is over (the launching process has ended, say), and still
// in the order in which they arrived. One thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace kelvoran {

class InOrder {
public:
    using Ticket = std::uint64_t;

    // Queues `work` behind everything that came before it.
    Ticket arrive(std::function<void()> work);

    // The wait of `ticket` is over. Answers the work that may run now, in the order it came:
    // nothing while anything before it still waits, else its own and that of every ticket after
    // it that was ready already. A ticket that is not waiting changes nothing.
    std::vector<std::function<void()>> ready(Ticket ticket);

    // How many have arrived and not been handed out.
    std::size_t waiting() const { return entries_.size(); }

private:
    struct Entry {
        Ticket ticket = 0;
        std::function<void()> work;
        bool ready = false;
    };
    std::deque<Entry> entries_; // in the order of arrival
    Ticket next_ = 1;
};

} // namespace kelvoran
