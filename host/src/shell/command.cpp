/*
 * Builds replies, sends each request's reply at most once, and decodes a CommandRequest's headers,
 * raw body and JSON arguments. The Reply factories each set one Kind and fill only the payload
 * that kind uses. Responder gives up its function on the first send, so any later send does
 * nothing. string_argument and bool_argument share one member lookup and one error wording.
 * raw_body_bytes moves a body still with the page into memory by replacing the request's body
 * variant.
 */
#include "shell/command.h"

#include "host/ascii.h"


namespace kelvoran {

Reply Reply::json_text(std::string text)
{
    Reply reply;
    reply.kind = Kind::Json;
    reply.json = std::move(text);
    return reply;
}

Reply Reply::null()
{
    // "null" is the compact JSON text of a null value, so this is a Json reply like any other from
    // json_text.
    return json_text("null");
}

Reply Reply::raw(ByteBuffer bytes)
{
    Reply reply;
    reply.kind = Kind::Bytes;
    // json defaults to "null"; clearing it leaves a Bytes reply that carries no JSON text.
    reply.json.clear();
    reply.bytes = std::move(bytes);
    return reply;
}

Reply Reply::error(std::string_view message)
{
    Reply reply;
    reply.kind = Kind::Error;
    // Invalid UTF-8 must not throw here: replace it rather than lose the reply.
    reply.json = nlohmann::json(std::string(message)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return reply;
}

Responder::Responder(std::function<void(Reply)> send)
    : send_(std::move(send))
{
}

void Responder::send(Reply reply)
{
    if (!send_)
        return;
    // The function is taken out before it is called, so sent() is already true while it runs. A
    // send made from inside that call, or any time later, finds send_ empty and returns at once.
    auto send = std::exchange(send_, nullptr);
    send(std::move(reply));
}

namespace {

const nlohmann::json* json_member(const CommandRequest& request, std::string_view key)
{
    // A raw body, whether in memory or still with the page, or a JSON body that is not an object,
    // yields no member. Every argument lookup on it then fails with argument_error.
    const auto* body = std::get_if<nlohmann::json>(&request.body);
    if (!body || !body->is_object())
        return nullptr;
    auto found = body->find(key);
    return found == body->end() ? nullptr : &*found;
}

std::string argument_error(const CommandRequest& request, std::string_view key, std::string_view expected)
{
    // For a raw body the message says raw bytes arrived instead of naming the type that was
    // expected.
    if (request.has_raw_body())
        return "command " + request.command + " expected a JSON body with the argument `" + std::string(key) +
               "`, but received raw bytes";
    return "invalid args `" + std::string(key) + "` for command `" + request.command + "`: expected " +
           std::string(expected);
}

} // namespace

std::optional<std::string_view> header_value(const std::vector<Header>& headers, std::string_view name)
{
    for (const auto& header : headers) {
        // Only the first match counts. With "content-type: a" followed by "Content-Type: b",
        // asking for "CONTENT-TYPE" gives "a".
        if (ascii::equals_ignoring_case(header.name, name))
            return header.value;
    }
    return std::nullopt;
}

std::optional<std::string_view> CommandRequest::header(std::string_view name) const
{
    return header_value(headers, name);
}

std::expected<const ByteBuffer*, std::string> raw_body_bytes(CommandRequest& request)
{
    if (auto* pending = std::get_if<std::unique_ptr<PageBody>>(&request.body)) {
        // take blocks until the page has written. When it fails, the variant is not replaced.
        auto taken = (*pending)->take();
        if (!taken)
            return std::unexpected(taken.error());
        // Once the bytes are stored in the request, a later call finds a ByteBuffer and does not
        // take the body again.
        request.body = std::move(*taken);
    }
    // A JSON body is the other alternative, so get_if answers null for it.
    return std::get_if<ByteBuffer>(&request.body);
}

std::expected<std::string, std::string> string_argument(const CommandRequest& request, std::string_view key)
{
    const auto* value = json_member(request, key);
    // A missing key and a value of the wrong type produce the same error text.
    if (!value || !value->is_string())
        return std::unexpected(argument_error(request, key, "a string"));
    return value->get<std::string>();
}

std::expected<bool, std::string> bool_argument(const CommandRequest& request, std::string_view key)
{
    const auto* value = json_member(request, key);
    if (!value || !value->is_boolean())
        return std::unexpected(argument_error(request, key, "a boolean"));
    return value->get<bool>();
}

} // namespace kelvoran
