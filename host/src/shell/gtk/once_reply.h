#pragma once

// The one reply of one page request, whichever route the request came by: sent at most once, and
// finished on the event-loop thread when its route needs that (WebKit's objects), otherwise on
// whichever thread answers. Whoever holds the last reference without having sent answers the
// shell's "not answered" error, so every request is finished exactly once.

#include "shell/command.h"
#include "shell/common/ipc_protocol.h"
#include "shell/glib/main_queue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace kelvoran {

// `Answer` is built from a Reply alone for the "not answered" error.
template <typename Answer>
class OnceReply {
public:
    // `finish` runs once and finishes the request with the answer: on the event-loop thread of
    // `queue`, or, without a queue, on the thread that answers.
    OnceReply(std::shared_ptr<MainQueue> queue, std::string command, std::function<void(Answer&)> finish)
        : queue_(std::move(queue))
        , command_(std::move(command))
        , finish_(std::move(finish))
    {
    }
    OnceReply(const OnceReply&) = delete;
    OnceReply& operator=(const OnceReply&) = delete;

    ~OnceReply()
    {
        if (!done_.exchange(true))
            deliver(Answer{Reply::error(command_not_answered_error(command_))});
    }

    void send(Answer answer)
    {
        if (!done_.exchange(true))
            deliver(std::move(answer));
    }

private:
    void deliver(Answer answer)
    {
        if (!queue_ || queue_->on_loop_thread()) {
            finish_(answer);
            return;
        }
        auto shared = std::make_shared<Answer>(std::move(answer));
        // When the loop has ended the request goes with the process.
        queue_->post([finish = std::move(finish_), shared] { finish(*shared); });
    }

    std::shared_ptr<MainQueue> queue_;
    std::string command_;
    std::function<void(Answer&)> finish_;
    std::atomic<bool> done_ = false;
};

} // namespace kelvoran
