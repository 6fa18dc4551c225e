#include "shell/gtk/descriptor_route.h"

#include "host/host.h"
#include "host/system/text.h"
#include "shell/common/descriptor_transport.h"
#include "shell/common/ipc_protocol.h"
#include "shell/gtk/milestones.h"
#include "shell/gtk/once_reply.h"

#include <gio/gunixfdlist.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>

namespace kelvoran {

namespace {

// A reply on this route: a JSON text, an error value, or bytes in a descriptor.
struct DescriptorAnswer {
    // Implicit: most answers are a reply alone.
    DescriptorAnswer(Reply reply_, UniqueFd document_ = UniqueFd())
        : reply(std::move(reply_))
        , document(std::move(document_))
    {
    }
    Reply reply;
    UniqueFd document; // read_file: the opened document, sent instead of reply bytes
};

using DescriptorReply = OnceReply<DescriptorAnswer>;

void send_answer(WebKitUserMessage* message, DescriptorAnswer& answer)
{
    auto& reply = answer.reply;
    auto& fd = answer.document;
    auto kind = WireReply::Json;
    std::uint64_t size = 0;
    if (reply.kind == Reply::Kind::Error)
        kind = WireReply::Error;
    if (fd.valid() || reply.kind == Reply::Kind::Bytes) {
        kind = WireReply::Bytes;
        if (!fd.valid()) {
            size = reply.bytes.size();
            auto sealed = sealed_memory_file(reply.bytes.span());
            reply.bytes = ByteBuffer();
            if (!sealed) {
                kind = WireReply::Error;
                reply.json = nlohmann::json("the reply could not be handed over: " + sealed.error()).dump();
            } else {
                fd = std::move(*sealed);
            }
        }
    }
    GVariant* parameters = g_variant_new(kReplyParameters.data(), static_cast<guint8>(kind),
                                         kind == WireReply::Bytes ? "" : reply.json.c_str(), static_cast<guint64>(size));
    WebKitUserMessage* sent = nullptr;
    if (kind == WireReply::Bytes) {
        GUnixFDList* fds = g_unix_fd_list_new();
        g_unix_fd_list_append(fds, fd.get(), nullptr); // the list keeps its own copy
        sent = webkit_user_message_new_with_fd_list(kInvokeMessage.data(), parameters, fds);
        g_object_unref(fds);
    } else {
        sent = webkit_user_message_new(kInvokeMessage.data(), parameters);
    }
    webkit_user_message_send_reply(message, sent); // takes the floating reference
    fd = UniqueFd();
}

std::shared_ptr<DescriptorReply> reply_to(const std::shared_ptr<MainQueue>& queue, WebKitUserMessage* message,
                                          std::string command)
{
    auto* target = WEBKIT_USER_MESSAGE(g_object_ref(message));
    return std::make_shared<DescriptorReply>(queue, std::move(command), [target](DescriptorAnswer& answer) {
        send_answer(target, answer);
        g_object_unref(target);
    });
}

Responder responder_of(std::shared_ptr<DescriptorReply> reply)
{
    return Responder([reply = std::move(reply)](Reply answer) { reply->send(std::move(answer)); });
}

// `read_file` hands the web process the document itself, opened read-only after the host's
// grant check, so the bytes go from the file into the page's buffer in one read.
void read_document_for_page(DescriptorRoute& route, std::string label, std::string json_text,
                            std::shared_ptr<DescriptorReply> reply)
{
    Host* host = route.host;
    route.tasks->spawn([host, label = std::move(label), json_text = std::move(json_text), reply] {
        CommandRequest probe;
        probe.command = "read_file";
        if (!json_text.empty()) {
            auto json = parse_json_text(json_text);
            if (json.is_discarded())
                return reply->send(Reply::error(bad_json_body_error("read_file")));
            probe.body = std::move(json);
        }
        auto path = string_argument(probe, "path");
        if (!path)
            return reply->send(Reply::error(path.error()));
        auto opened = host->open_for_read(label, system::path_from_utf8(*path));
        mark_first(FirstMilestone::DocumentRead);
        if (!opened)
            return reply->send(Reply::error(opened.error()));
        reply->send({Reply::null(), std::move(opened->fd)});
    });
}

// A raw body comes down a socket that the web process writes while this reads, so the read goes
// to a worker; the command then runs on the loop like any other.
void read_raw_body(DescriptorRoute& route, std::string label, std::string command, std::vector<Header> headers,
                   std::uint64_t length, UniqueFd body_fd, std::shared_ptr<DescriptorReply> reply)
{
    auto body_source = std::make_shared<UniqueFd>(std::move(body_fd));
    auto* channel = route.channel;
    route.tasks->spawn([channel, label = std::move(label), command = std::move(command), headers = std::move(headers),
                        length, body_source, reply]() mutable {
        // The length is the page's word; it sizes the buffer only up to a limit.
        auto hint = static_cast<std::size_t>(std::min<std::uint64_t>(length, std::uint64_t{1} << 32));
        auto body = read_to_end(body_source->get(), hint);
        *body_source = UniqueFd();
        if (!body)
            return reply->send(Reply::error("command " + command + " lost its request body: " + body.error()));
        // A body cut short (the web process ended while writing) must never reach a save.
        if (body->size() != length)
            return reply->send(Reply::error("command " + command + " lost its request body: " +
                                             std::to_string(body->size()) + " of " + std::to_string(length) +
                                             " bytes arrived"));
        auto shared_body = std::make_shared<ByteBuffer>(std::move(*body));
        channel->core->queue->post([channel, label = std::move(label), command = std::move(command),
                                    headers = std::move(headers), shared_body, reply]() mutable {
            dispatch_command(*channel, std::move(label), std::move(command), std::move(headers),
                             std::move(*shared_body), responder_of(reply));
        });
    });
}

void descriptor_request(DescriptorRoute& route, ShellWindow& window, WebKitUserMessage* message)
{
    const auto& queue = route.channel->core->queue;
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kInvokeParameters.data()))) {
        reply_to(queue, message, "")->send(Reply::error(bad_request_error()));
        return;
    }
    const char* command_text = nullptr;
    const char* headers_json = nullptr;
    const char* json_text = nullptr;
    gboolean raw = FALSE;
    guint64 length = 0;
    g_variant_get(parameters, "(&s&s&sbt)", &command_text, &headers_json, &json_text, &raw, &length);
    std::string command = command_text;
    auto reply = reply_to(queue, message, command);

    const char* page_uri = webkit_web_view_get_uri(window.view);
    bool local = from_application_origin(kAppOrigin, page_uri ? page_uri : "");
    if (command.empty())
        return reply->send(Reply::error(bad_request_error()));
    if (!admit(*route.channel->permissions, command, window.label, "", local))
        return reply->send(Reply::error(command_not_allowed_error(command, window.label)));
    auto headers = descriptor_request_headers(headers_json, raw);
    if (!headers)
        return reply->send(Reply::error(headers.error()));

    if (!raw) {
        if (command == "read_file" && route.host)
            return read_document_for_page(route, window.label, json_text, std::move(reply));
        auto body = ByteBuffer::copy_of(std::string_view(json_text));
        return dispatch_command(*route.channel, window.label, command, std::move(*headers), std::move(body),
                                responder_of(std::move(reply)));
    }

    GUnixFDList* fds = webkit_user_message_get_fd_list(message);
    UniqueFd body_fd(fds && g_unix_fd_list_get_length(fds) == 1 ? g_unix_fd_list_get(fds, 0, nullptr) : -1);
    if (!body_fd.valid())
        return reply->send(Reply::error("command " + command + " lost its request body: no descriptor"));
    read_raw_body(route, window.label, command, std::move(*headers), length, std::move(body_fd), std::move(reply));
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, ShellWindow* window)
{
    const char* name = webkit_user_message_get_name(message);
    if (!name || kInvokeMessage != name)
        return FALSE;
    descriptor_request(*window->descriptor_route, *window, message);
    return TRUE;
}

} // namespace

void attach_descriptor_route(ShellWindow& window)
{
    g_signal_connect(window.view, "user-message-received", G_CALLBACK(&on_user_message), &window);
}

} // namespace kelvoran
