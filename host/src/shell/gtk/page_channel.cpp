#include "shell/gtk/page_channel.h"

#include "shell/common/descriptor_packet.h"
#include "shell/common/descriptor_wire.h"
#include "shell/common/ipc_protocol.h"
#include "shell/gtk/descriptor_route.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <sys/socket.h>
#include <cerrno>
#include <thread>
#include <vector>

namespace kelvoran {

namespace {

// A page needs one; a second covers the moment in which a new web process takes over the view.
constexpr std::size_t kChannelsPerView = 2;

bool is_packet_socket(int fd)
{
    int type = 0;
    socklen_t length = sizeof type;
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_SEQPACKET;
}

} // namespace

struct PageChannels::Channel {
    WebKitWebView* view = nullptr; // only compared, never used: the view may be gone
    std::string label;
    std::atomic<bool> app_page = false;
    UniqueFd socket; // closed when the last reply that may still use it has gone
    std::thread reader;
    std::atomic<bool> ended = false;
};

namespace {

using Channel = PageChannels::Channel;

void send_reply(Channel& channel, std::uint64_t id, DescriptorAnswer& answer)
{
    WireAnswer wire = wire_answer(answer);
    GVariant* packet = g_variant_ref_sink(g_variant_new("(t@(yst))", static_cast<guint64>(id), reply_parameters(wire)));
    auto size = g_variant_get_size(packet);
    std::vector<std::uint8_t> bytes(size);
    g_variant_store(packet, bytes.data());
    g_variant_unref(packet);
    if (bytes.size() > kChannelPacketLimit) {
        // Only an error text could be this long: the page gets the shell's word for it instead.
        DescriptorAnswer cut{Reply::error("the reply was too long for the page's channel")};
        return send_reply(channel, id, cut);
    }
    // Never waits: the answering thread may be the event loop's. A page that has left so many
    // replies unread loses its channel (its waiting calls fail, later ones go as user messages);
    // a page that is gone needs no reply.
    if (!send_packet(channel.socket.get(), bytes, wire.fd.get(), false) && (errno == EAGAIN || errno == EWOULDBLOCK))
        ::shutdown(channel.socket.get(), SHUT_RDWR);
}

std::shared_ptr<DescriptorReply> reply_on(const std::shared_ptr<Channel>& channel, std::uint64_t id,
                                          std::string command)
{
    // No queue: the socket can be written from whichever thread answers.
    return std::make_shared<DescriptorReply>(nullptr, std::move(command),
                                             [channel, id](DescriptorAnswer& answer) { send_reply(*channel, id, answer); });
}

void read_requests(DescriptorRoute* route, std::shared_ptr<Channel> channel)
{
    std::vector<std::uint8_t> buffer(kChannelPacketLimit);
    for (;;) {
        ReceivedPacket packet = receive_packet(channel->socket.get(), buffer);
        UniqueFd body_channel(packet.fd);
        if (packet.length <= 0)
            break;
        if (packet.cut)
            continue; // no request of the bridge; nothing in it can be trusted to answer
        // The buffer outlives the request, which is let go before the next packet is read.
        GBytes* data = g_bytes_new_static(buffer.data(), static_cast<gsize>(packet.length));
        GVariant* request = g_variant_ref_sink(
            g_variant_new_from_bytes(G_VARIANT_TYPE(kChannelRequest.data()), data, FALSE));
        g_bytes_unref(data);
        guint64 id = 0;
        GVariant* parameters = nullptr;
        GVariant* inline_body = nullptr;
        g_variant_get(request, "(t@(sssbt)@ay)", &id, &parameters, &inline_body);
        auto bridged = bridge_request_of(parameters);
        gsize inline_size = 0;
        const void* inline_bytes = g_variant_get_fixed_array(inline_body, &inline_size, 1);
        if (bridged && bridged->raw && !body_channel.valid() && inline_size == bridged->length)
            bridged->inline_body = ByteBuffer::copy_of(std::span(static_cast<const std::uint8_t*>(inline_bytes), inline_size));
        g_variant_unref(inline_body);
        g_variant_unref(parameters);
        g_variant_unref(request);
        if (!bridged) {
            reply_on(channel, id, "")->send(Reply::error(bad_request_error()));
            continue;
        }
        bridged->body_channel = std::move(body_channel);
        auto reply = reply_on(channel, id, bridged->command);
        route_bridge_request(*route, channel->label, channel->app_page.load(), std::move(*bridged), std::move(reply));
    }
    channel->ended = true;
}

} // namespace

PageChannels::~PageChannels()
{
    std::vector<std::shared_ptr<Channel>> all;
    {
        std::lock_guard lock(mutex_);
        all.swap(channels_);
    }
    for (auto& channel : all)
        ::shutdown(channel->socket.get(), SHUT_RDWR);
    for (auto& channel : all) {
        if (channel->reader.joinable())
            channel->reader.join();
    }
}

bool PageChannels::open(DescriptorRoute& route, const ShellWindow& window, UniqueFd socket)
{
    if (!is_packet_socket(socket.get()))
        return false;
    std::vector<std::shared_ptr<Channel>> finished;
    std::lock_guard lock(mutex_);
    auto done = std::partition(channels_.begin(), channels_.end(), [](const auto& c) { return !c->ended; });
    finished.assign(std::make_move_iterator(done), std::make_move_iterator(channels_.end()));
    channels_.erase(done, channels_.end());
    for (auto& channel : finished)
        channel->reader.join(); // it has ended: at once
    auto live = std::count_if(channels_.begin(), channels_.end(), [&](const auto& c) { return c->view == window.view; });
    if (static_cast<std::size_t>(live) >= kChannelsPerView)
        return false;

    auto channel = std::make_shared<Channel>();
    channel->view = window.view;
    channel->label = window.label;
    channel->socket = std::move(socket);
    const char* uri = webkit_web_view_get_uri(window.view);
    channel->app_page = from_application_origin(kAppOrigin, uri ? uri : "");
    channel->reader = std::thread(&read_requests, &route, channel);
    channels_.push_back(std::move(channel));
    return true;
}

void PageChannels::view_gone(WebKitWebView* view)
{
    std::lock_guard lock(mutex_);
    for (auto& channel : channels_) {
        if (channel->view != view)
            continue;
        // Its reader ends at once and is joined when the channels are next looked over.
        channel->view = nullptr;
        channel->app_page = false;
        ::shutdown(channel->socket.get(), SHUT_RDWR);
    }
}

void PageChannels::page_changed(WebKitWebView* view, bool app_page)
{
    std::lock_guard lock(mutex_);
    for (auto& channel : channels_) {
        if (channel->view == view)
            channel->app_page = app_page;
    }
}

} // namespace kelvoran
