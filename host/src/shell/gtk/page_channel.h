#pragma once

// The pages' own channels (descriptor_wire.h): a socket the web process hands over once, read by a
// thread of its own, so that the bridge's requests reach the host, and their replies the page,
// without a turn of WebKit's messaging or of the event loop on the way. The channel belongs to
// the window whose web view handed it over; whether that view shows an application page is kept
// as the view says, for the checks of each request. A channel ends when the web process lets go
// of it (its page or the process went), or with the application.

#include "host/unique_fd.h"

#include <memory>
#include <mutex>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;

namespace kelvoran {

struct DescriptorRoute;
struct ShellWindow;

class PageChannels {
public:
    PageChannels() = default;
    // Ends every channel and waits for its reader.
    ~PageChannels();
    PageChannels(const PageChannels&) = delete;
    PageChannels& operator=(const PageChannels&) = delete;

    // Takes `socket` as a channel of the window's page and starts reading it. False, and the
    // socket closed, when it is no sequenced-packet socket or the window has channels enough.
    // Event-loop thread.
    bool open(DescriptorRoute& route, const ShellWindow& window, UniqueFd socket);

    // The view is being destroyed: its channels end and serve nothing more. Event-loop thread.
    void view_gone(WebKitWebView* view);

    // The view now shows an application page, or no longer does. Event-loop thread.
    void page_changed(WebKitWebView* view, bool app_page);

    struct Channel;

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<Channel>> channels_;
};

} // namespace kelvoran
