/*
 * Receives the bridge's user messages from a window's web view, checks and routes each command,
 * and answers as a reply to the same message. on_user_message tells an invocation from a page
 * channel handover. descriptor_request turns the parameters into a BridgeRequest, takes a raw
 * body's descriptor and builds a one-shot reply that holds the message. route_bridge_request
 * admits the command, then either opens read_file's document itself or hands the command to
 * dispatch_command on the event loop. On the way back, wire_answer reduces the answer to a kind,
 * JSON text, a size and at most one descriptor, which send_answer attaches to the reply.
 */
#include "shell/gtk/descriptor_route.h"

#include "host/host.h"
#include "host/system/text.h"
#include "shell/common/descriptor_transport.h"
#include "shell/common/ipc_protocol.h"
#include "shell/gtk/milestones.h"

#include <gio/gunixfdlist.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>

namespace kelvoran {

// Consumes the answer: its document and bytes are moved out. The kind starts as Json, becomes
// Error for an error reply, and becomes Bytes whenever there is a document descriptor or a bytes
// reply. Bytes without a descriptor are copied into a sealed memory file and `size` is set to
// their length. If sealing fails, the kind falls back to Error with the message as a JSON string.
WireAnswer wire_answer(DescriptorAnswer& answer)
{
    auto& reply = answer.reply;
    WireAnswer wire;
    wire.kind = static_cast<std::uint8_t>(WireReply::Json);
    wire.fd = std::move(answer.document);
    if (reply.kind == Reply::Kind::Error)
        wire.kind = static_cast<std::uint8_t>(WireReply::Error);
    if (wire.fd.valid() || reply.kind == Reply::Kind::Bytes) {
        wire.kind = static_cast<std::uint8_t>(WireReply::Bytes);
        if (!wire.fd.valid()) {
            wire.size = reply.bytes.size();
            auto sealed = sealed_memory_file(reply.bytes.span());
            // The buffer is dropped once copied, whether or not the file could be made.
            reply.bytes = ByteBuffer();
            if (!sealed) {
                wire.kind = static_cast<std::uint8_t>(WireReply::Error);
                reply.json = nlohmann::json("the reply could not be handed over: " + sealed.error()).dump();
            } else {
                wire.fd = std::move(*sealed);
            }
        }
    }
    // A Bytes answer carries no JSON text, so reply_parameters passes an empty string for it.
    if (wire.kind != static_cast<std::uint8_t>(WireReply::Bytes))
        wire.json = std::move(reply.json);
    return wire;
}

GVariant* reply_parameters(const WireAnswer& wire)
{
    // `size` stays 0 except for bytes sealed by wire_answer; a read_file document goes with size
    // 0.
    return g_variant_new(kReplyParameters.data(), wire.kind, wire.json.c_str(), static_cast<guint64>(wire.size));
}

std::optional<BridgeRequest> bridge_request_of(GVariant* parameters)
{
    // The type check comes first because g_variant_get reads the variant by the fixed format below
    // and is only valid for a matching type.
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kInvokeParameters.data())))
        return std::nullopt;
    const char* command = nullptr;
    const char* headers = nullptr;
    const char* json = nullptr;
    gboolean raw = FALSE;
    guint64 length = 0;
    // The "&s" strings point into the variant; they are copied into the BridgeRequest's
    // std::string fields before the variant can go.
    g_variant_get(parameters, "(&s&s&sbt)", &command, &headers, &json, &raw, &length);
    // No body descriptor yet: descriptor_request takes it from the message's fd list, and only for
    // a raw request.
    return BridgeRequest{command, headers, json, raw != FALSE, length, UniqueFd(), std::nullopt};
}

namespace {

void send_answer(WebKitUserMessage* message, DescriptorAnswer& answer)
{
    WireAnswer wire = wire_answer(answer);
    GVariant* parameters = reply_parameters(wire);
    WebKitUserMessage* sent = nullptr;
    // The fd list is attached only when there is a descriptor; the reply reuses the invocation's
    // message name.
    if (wire.fd.valid()) {
        GUnixFDList* fds = g_unix_fd_list_new();
        g_unix_fd_list_append(fds, wire.fd.get(), nullptr); // the list keeps its own copy
        sent = webkit_user_message_new_with_fd_list(kInvokeMessage.data(), parameters, fds);
        g_object_unref(fds);
    } else {
        sent = webkit_user_message_new(kInvokeMessage.data(), parameters);
    }
    webkit_user_message_send_reply(message, sent); // takes the floating reference
}

std::shared_ptr<DescriptorReply> reply_to(const std::shared_ptr<MainQueue>& queue, WebKitUserMessage* message,
                                          std::string command)
{
    // The message is referenced so it outlives this signal emission; the reference is dropped in
    // the callback right after the answer is sent.
    auto* target = WEBKIT_USER_MESSAGE(g_object_ref(message));
    return std::make_shared<DescriptorReply>(queue, std::move(command), [target](DescriptorAnswer& answer) {
        send_answer(target, answer);
        g_object_unref(target);
    });
}

Responder responder_of(std::shared_ptr<DescriptorReply> reply)
{
    // dispatch_command answers with a plain Reply, which converts implicitly into a
    // DescriptorAnswer with no document.
    return Responder([reply = std::move(reply)](Reply answer) { reply->send(std::move(answer)); });
}

// `read_file` hands the web process the document itself, opened read-only after the host's
// grant check, so the bytes go from the file into the page's buffer in one read.
void read_document_for_page(Host* host, const std::string& label, const std::string& json_text, DescriptorReply& reply)
{
    // A CommandRequest is built only so that string_argument reads "path" the same way the command
    // itself would. An empty text leaves the body as it is, so string_argument reports the missing
    // path.
    CommandRequest probe;
    probe.command = "read_file";
    if (!json_text.empty()) {
        auto json = parse_json_text(json_text);
        if (json.is_discarded())
            return reply.send(Reply::error(bad_json_body_error("read_file")));
        probe.body = std::move(json);
    }
    auto path = string_argument(probe, "path");
    if (!path)
        return reply.send(Reply::error(path.error()));
    // The grant check is the host's, made for the calling window's label.
    auto opened = host->open_for_read(label, system::path_from_utf8(*path));
    if (!opened)
        return reply.send(Reply::error(opened.error()));
    mark_first(FirstMilestone::DocumentOpened);
    // Null JSON plus the descriptor: wire_answer turns this into a Bytes answer that carries the
    // open file.
    reply.send({Reply::null(), std::move(opened->fd)});
}

// A raw body that stays with the web process until the command asks for it: the page's thread
// waits meanwhile, so the bytes it hands over cannot change on the way.
class ChannelBody final : public PageBody {
public:
    ChannelBody(std::string command, std::uint64_t length, UniqueFd channel)
        : command_(std::move(command))
        , length_(length)
        , channel_(std::move(channel))
    {
    }
    // A body that nobody took is refused here, so the page's waiting thread goes on after every
    // early return.
    ~ChannelBody() override { refuse_body(channel_.get()); }

    std::uint64_t size() const override { return length_; }

    std::expected<ByteBuffer, std::string> take() override
    {
        // Reads exactly `length_` bytes from the channel.
        auto body = receive_body(channel_.get(), length_);
        if (!body)
            return std::unexpected(lost_error(body.error()));
        return body;
    }

    // Tells a failed write to `file`, returned as-is, from a body lost on the channel. A lost body
    // is reported as io_error, with its message kept for lost().
    std::error_code fill(int file) override
    {
        auto filled = fill_from_page(channel_.get(), file, length_);
        if (filled)
            return {};
        if (filled.error().lost.empty())
            return filled.error().write_error;
        lost_ = lost_error(filled.error().lost);
        return std::make_error_code(std::errc::io_error);
    }

    std::optional<std::string> lost() const override { return lost_; }

private:
    std::string lost_error(const std::string& what) const
    {
        return "command " + command_ + " lost its request body: " + what;
    }

    std::string command_;
    std::uint64_t length_;
    UniqueFd channel_;
    std::optional<std::string> lost_;
};

// The descriptor of a message's fd list that holds exactly one.
UniqueFd only_descriptor(WebKitUserMessage* message)
{
    GUnixFDList* fds = webkit_user_message_get_fd_list(message);
    // Any count other than one gives -1, an empty UniqueFd. g_unix_fd_list_get returns a
    // duplicate, which the UniqueFd then owns.
    return UniqueFd(fds && g_unix_fd_list_get_length(fds) == 1 ? g_unix_fd_list_get(fds, 0, nullptr) : -1);
}

void descriptor_request(DescriptorRoute& route, ShellWindow& window, WebKitUserMessage* message)
{
    const auto& queue = route.channel->core->queue;
    auto request = bridge_request_of(webkit_user_message_get_parameters(message));
    if (!request) {
        // Even unreadable parameters are answered, with an empty command, so the page does not
        // wait forever.
        reply_to(queue, message, "")->send(Reply::error(bad_request_error()));
        return;
    }
    if (request->raw)
        request->body_channel = only_descriptor(message);
    auto reply = reply_to(queue, message, request->command);
    const char* page_uri = webkit_web_view_get_uri(window.view);
    // Whether the page is an application page comes from the view's current URI, never from the
    // message; a view with no URI counts as "".
    route_bridge_request(route, window.label, from_application_origin(kAppOrigin, page_uri ? page_uri : ""),
                         std::move(*request), std::move(reply));
}

// The web process hands over its page's own channel.
void open_page_channel(DescriptorRoute& route, ShellWindow& window, WebKitUserMessage* message)
{
    // The reply tells the web process, as a "(b)" boolean, whether its channel was taken.
    bool taken = route.page_channels->open(route, window, only_descriptor(message));
    webkit_user_message_send_reply(message, webkit_user_message_new(kChannelMessage.data(), g_variant_new("(b)", taken)));
}

// FALSE leaves messages with other names to the view's other handlers; TRUE claims the message.
gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, ShellWindow* window)
{
    const char* name = webkit_user_message_get_name(message);
    if (name && kInvokeMessage == name)
        descriptor_request(*window->descriptor_route, *window, message);
    else if (name && kChannelMessage == name)
        open_page_channel(*window->descriptor_route, *window, message);
    else
        return FALSE;
    return TRUE;
}

// Each URI change tells the page channels the view's new origin.
void on_uri_changed(WebKitWebView* view, GParamSpec*, ShellWindow* window)
{
    const char* uri = webkit_web_view_get_uri(view);
    window->descriptor_route->page_channels->page_changed(view, from_application_origin(kAppOrigin, uri ? uri : ""));
}

} // namespace

void route_bridge_request(DescriptorRoute& route, std::string label, bool app_page, BridgeRequest request,
                          std::shared_ptr<DescriptorReply> reply)
{
    // A reference into `request`; it stays valid because the request's command is copied, not
    // moved, into the dispatch below.
    const std::string& command = request.command;
    // A raw body's page waits on its channel until someone asks for the body; whatever refuses
    // the request below lets it go on.
    std::unique_ptr<PageBody> body;
    if (request.raw && request.body_channel.valid())
        body = std::make_unique<ChannelBody>(command, request.length, std::move(request.body_channel));

    // Checks run in a fixed order: empty command, permission, headers, then a raw body that never
    // arrived.
    if (command.empty())
        return reply->send(Reply::error(bad_request_error()));
    if (!admit(*route.channel->permissions, command, label, "", app_page))
        return reply->send(Reply::error(command_not_allowed_error(command, label)));
    auto headers = descriptor_request_headers(request.headers_json, request.raw);
    if (!headers)
        return reply->send(Reply::error(headers.error()));
    // A raw request needs either a channel descriptor or an inline body; with neither there is
    // nothing to read.
    if (request.raw && !body && !request.inline_body)
        return reply->send(Reply::error("command " + command + " lost its request body: no descriptor"));

    const auto& queue = route.channel->core->queue;
    // read_file takes this path only when its body is JSON and a host exists; otherwise it is
    // dispatched like any other command.
    if (!request.raw && command == "read_file" && route.host) {
        // Off the loop thread, on a page channel's reader, the file is opened right there. On the
        // loop thread the open is moved to a task, so the loop never waits on the file system.
        if (!queue->on_loop_thread())
            return read_document_for_page(route.host, label, request.json_text, *reply);
        route.tasks->spawn([host = route.host, label = std::move(label), json = std::move(request.json_text), reply] {
            read_document_for_page(host, label, json, *reply);
        });
        return;
    }
    // The body comes from the page channel first, then an inline body, and otherwise is the JSON
    // text copied as bytes.
    ArrivedBody arrived;
    if (body)
        arrived = std::move(body);
    else if (request.inline_body)
        arrived = std::move(*request.inline_body);
    else
        arrived = ByteBuffer::copy_of(std::string_view(request.json_text));
    auto dispatch = [channel = route.channel, label = std::move(label), command = request.command,
                     headers = std::move(*headers), arrived = std::make_shared<ArrivedBody>(std::move(arrived)),
                     reply]() mutable {
        dispatch_command(*channel, std::move(label), std::move(command), std::move(headers), std::move(*arrived),
                         responder_of(std::move(reply)));
    };
    // Already on the loop thread, the command runs at once instead of being queued behind other
    // work.
    if (queue->on_loop_thread())
        return dispatch();
    queue->post(std::move(dispatch)); // a loop that has ended answers nothing: the reply says so
}

void attach_descriptor_route(ShellWindow& window)
{
    // `window` is passed as user data, so the ShellWindow must outlive the view's signal handlers.
    g_signal_connect(window.view, "user-message-received", G_CALLBACK(&on_user_message), &window);
    // A page's channel ends when its web process lets go of it, with the page or the process.
    g_signal_connect(window.view, "notify::uri", G_CALLBACK(&on_uri_changed), &window);
}

void detach_descriptor_route(ShellWindow& window)
{
    // A window without a route has nothing to end.
    if (window.descriptor_route)
        window.descriptor_route->page_channels->view_gone(window.view);
}

} // namespace kelvoran
