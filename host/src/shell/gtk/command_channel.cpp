/*
 * Serves the ipc scheme. serve_command_request answers CORS preflights and refuses anything other
 * than a POST of a known command from a shell window that the permission set admits. read_body
 * then streams the body asynchronously into a growing buffer held by a heap-allocated BodyRead,
 * and deliver gives the request a one-shot reply before dispatch_command decodes the body and
 * tries the shell's commands, then the application's handler. Every answer goes out through
 * finish_reply with the same channel headers.
 */
#include "shell/gtk/command_channel.h"

#include "shell/common/ipc_protocol.h"
#include "shell/gtk/milestones.h"
#include "shell/gtk/once_reply.h"
#include "shell/gtk/scheme_response.h"
#include "shell/gtk/shell_commands.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace kelvoran {

namespace {

HeaderList channel_headers()
{
    // Every answer carries these, error answers included, so that a page on the application origin
    // can read it.
    return {{"Access-Control-Allow-Origin", std::string(kAppOrigin)}, {"Cache-Control", "no-store"}};
}

void finish_reply(WebKitURISchemeRequest* request, Reply& reply)
{
    switch (reply.kind) {
    case Reply::Kind::Json:
        // Error replies differ from JSON ones only in the 400 status.
        respond(request, 200, "application/json", bytes_of_text(reply.json), channel_headers());
        break;
    case Reply::Kind::Bytes:
        respond(request, 200, "application/octet-stream", bytes_of_buffer(std::move(reply.bytes)), channel_headers());
        break;
    case Reply::Kind::Error:
        respond(request, 400, "application/json", bytes_of_text(reply.json), channel_headers());
        break;
    }
}

void answer_preflight(WebKitURISchemeRequest* request)
{
    auto headers = channel_headers();
    headers.emplace_back("Access-Control-Allow-Methods", "POST");
    headers.emplace_back("Access-Control-Allow-Headers", "content-type, x-name, x-path");
    headers.emplace_back("Access-Control-Max-Age", "600");
    // An empty 204; Max-Age lets the page reuse this answer for 600 seconds before asking again.
    respond(request, 204, "text/plain", g_bytes_new(nullptr, 0), headers);
}

// The body of one admitted request, read chunk by chunk from the loop.
struct BodyRead {
    CommandChannel* channel;
    WebKitURISchemeRequest* request; // referenced until the read ends
    std::string label;
    std::string command;
    std::vector<Header> headers;
    GInputStream* stream = nullptr;
    ByteBuffer buffer;
    // Bytes read so far; `buffer.size()` is the capacity, and only the first `filled` bytes are
    // body.
    std::size_t filled = 0;
};

void deliver(CommandChannel& channel, WebKitURISchemeRequest* request, std::string label, std::string command,
             std::vector<Header> headers, ByteBuffer body)
{
    // The reply callback holds its own reference to the request and releases it once the answer
    // has been written.
    auto* target = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
    auto reply = std::make_shared<OnceReply<Reply>>(channel.core->queue, command, [target](Reply& answer) {
        finish_reply(target, answer);
        g_object_unref(target);
    });
    Responder responder([reply](Reply answer) { reply->send(std::move(answer)); });
    // From here the OnceReply lives exactly as long as the responder and any copies of it.
    reply.reset(); // the responder holds the only share now
    dispatch_command(channel, std::move(label), std::move(command), std::move(headers), std::move(body),
                     std::move(responder));
}

void finish_body(BodyRead* read)
{
    // Takes ownership back, so the BodyRead is freed when this returns; the stream is null when
    // the request had no body.
    std::unique_ptr<BodyRead> owned(read);
    if (read->stream)
        g_object_unref(read->stream);
    // Drops the unused tail of the capacity, so the body is exactly the bytes read.
    read->buffer.truncate(read->filled);
    auto* request = read->request;
    deliver(*read->channel, request, std::move(read->label), std::move(read->command), std::move(read->headers),
            std::move(read->buffer));
    // Releases the reference read_body took; deliver has already taken its own.
    g_object_unref(request);
}

void on_body_chunk(GObject* source, GAsyncResult* result, gpointer data);

void continue_body(BodyRead* read)
{
    // A full buffer doubles, copying only the filled part: 65536 bytes filled out of 65536 gives
    // 131072. Capacity is never zero here, so doubling always adds room.
    if (read->filled == read->buffer.size()) {
        auto grown = ByteBuffer::uninitialized(read->buffer.size() * 2);
        std::memcpy(grown.data(), read->buffer.data(), read->filled);
        read->buffer = std::move(grown);
    }
    g_input_stream_read_async(read->stream, read->buffer.data() + read->filled, read->buffer.size() - read->filled,
                              G_PRIORITY_DEFAULT, nullptr, &on_body_chunk, read);
}

void on_body_chunk(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* read = static_cast<BodyRead*>(data);
    GError* error = nullptr;
    gssize count = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
    // A failed read is answered at once without dispatch, and this path itself releases the
    // stream, the request and the BodyRead.
    if (count < 0) {
        Reply reply =
            Reply::error("command " + read->command + " lost its request body: " + (error ? error->message : "read failed"));
        g_clear_error(&error);
        finish_reply(read->request, reply);
        g_object_unref(read->stream);
        g_object_unref(read->request);
        delete read;
        return;
    }
    // A read of zero bytes marks the end of the body.
    if (count == 0) {
        finish_body(read);
        return;
    }
    read->filled += static_cast<std::size_t>(count);
    continue_body(read);
}

void read_body(CommandChannel& channel, WebKitURISchemeRequest* request, std::string label, std::string command,
               std::vector<Header> headers)
{
    auto* read = new BodyRead{&channel, WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), std::move(label),
                              std::move(command), std::move(headers), nullptr, ByteBuffer(), 0};
    read->stream = webkit_uri_scheme_request_get_http_body(request);
    if (!read->stream)
        return finish_body(read);
    std::size_t capacity = 64 * 1024;
    // A missing Content-Length, or one that does not parse or lies outside 1 to 2^32, keeps the 64
    // KiB default; a wrong value only costs regrowth. For "100" the capacity is 101: after 100
    // bytes one byte of room is left, and the next read returns 0 without doubling.
    if (auto length = header_value(read->headers, "Content-Length")) {
        auto value = std::strtoull(std::string(*length).c_str(), nullptr, 10);
        if (value > 0 && value <= (std::size_t{1} << 32))
            capacity = static_cast<std::size_t>(value) + 1; // + 1: the end shows without a regrow
    }
    read->buffer = ByteBuffer::uninitialized(capacity);
    continue_body(read);
}

std::vector<Header> request_headers(WebKitURISchemeRequest* request)
{
    std::vector<Header> headers;
    if (SoupMessageHeaders* fields = webkit_uri_scheme_request_get_http_headers(request)) {
        // Headers are copied in libsoup's order, and a repeated name stays as separate entries.
        soup_message_headers_foreach(
            fields,
            [](const char* name, const char* value, gpointer data) {
                static_cast<std::vector<Header>*>(data)->push_back({name, value});
            },
            &headers);
    }
    return headers;
}

} // namespace

void serve_command_request(CommandChannel& channel, WebKitURISchemeRequest* request)
{
    const char* method_text = webkit_uri_scheme_request_get_http_method(request);
    // A request with no method counts as GET and is refused below.
    std::string method = method_text ? method_text : "GET";
    if (method == "OPTIONS")
        return answer_preflight(request);
    auto command = command_from_path(webkit_uri_scheme_request_get_path(request) ?: "");
    auto* window = find_window_by_view(*channel.core, webkit_uri_scheme_request_get_web_view(request));
    // Refusals are written straight to the request as 400 errors and never reach dispatch.
    auto refuse = [&](const std::string& message) {
        Reply reply = Reply::error(message);
        finish_reply(request, reply);
    };
    // The checks run in a fixed order: command and method, then the window, then the permission
    // set. A view that is not a shell window gets an empty label in its error.
    if (!command || method != "POST")
        return refuse(bad_request_error());
    if (!window)
        return refuse(command_not_allowed_error(*command, ""));

    auto headers = request_headers(request);
    const char* page_uri = webkit_web_view_get_uri(window->view);
    // Whether the caller counts as local depends on both the request's Origin header and the URI
    // of the window's current page.
    bool local = from_application_origin(header_value(headers, "Origin"), page_uri ? page_uri : "");
    if (!admit(*channel.permissions, *command, window->label, "", local))
        return refuse(command_not_allowed_error(*command, window->label));

    read_body(channel, request, window->label, *command, std::move(headers));
}

void dispatch_command(CommandChannel& channel, std::string label, std::string command, std::vector<Header> headers,
                      ArrivedBody arrived, Responder responder)
{
    if (command == "frontend_ready")
        mark_first(FirstMilestone::FrontendReady);
    else if (command == "read_file" && milestones_logged())
        responder = Responder([inner = std::make_shared<Responder>(std::move(responder))](Reply reply) {
            mark_first(FirstMilestone::DocumentOpened);
            inner->send(std::move(reply));
        });
    CommandRequest invocation;
    invocation.command = command;
    invocation.window_label = label;
    invocation.headers = std::move(headers);
    invocation.responder = std::move(responder);
    // A body still with the page is passed on as is. A raw Content-Type keeps the bytes. Any other
    // non-empty body must parse as JSON or gets an error reply, and an empty one leaves the body
    // unset.
    if (auto* pending = std::get_if<std::unique_ptr<PageBody>>(&arrived)) {
        invocation.body = std::move(*pending);
    } else if (auto& body = std::get<ByteBuffer>(arrived); is_raw_body(invocation.header("Content-Type"))) {
        invocation.body = std::move(body);
    } else if (!body.empty()) {
        auto json = parse_json_text(body.view());
        if (json.is_discarded())
            return invocation.responder.send(Reply::error(bad_json_body_error(command)));
        invocation.body = std::move(json);
    }

    // The shell's own commands take precedence, so the application's handler cannot replace one of
    // them.
    if (run_shell_command(*channel.core, invocation))
        return;
    if (channel.handler && channel.handler(invocation))
        return;
    invocation.responder.send(Reply::error(command_not_found_error(command)));
}

} // namespace kelvoran
