/*
 * Turns byte containers into GBytes and finishes a custom-scheme request with one in-memory
 * response of known length, its content type set on the response and as a header before the extra
 * headers.
 */
#include "shell/gtk/scheme_response.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

namespace kelvoran {

GBytes* bytes_of_buffer(ByteBuffer buffer)
{
    auto size = buffer.size();
    // An empty buffer gives an empty GBytes and keeps its memory.
    if (size == 0)
        return g_bytes_new(nullptr, 0);
    auto* data = buffer.release();
    // The released memory is freed with ByteBuffer's deleter when the last reference to the GBytes
    // goes.
    return g_bytes_new_with_free_func(data, size, &ByteBuffer::release_deleter, data);
}

GBytes* bytes_of_text(std::string_view text)
{
    return g_bytes_new(text.data(), text.size());
}

void respond(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* body,
             const HeaderList& headers)
{
    auto size = g_bytes_get_size(body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, content_type);
    SoupMessageHeaders* fields = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(fields, "Content-Type", content_type);
    for (const auto& [name, value] : headers)
        soup_message_headers_append(fields, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, fields);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    // The memory stream holds its own reference to body, so the data lives on for WebKit after
    // this one is dropped.
    g_bytes_unref(body);
}

} // namespace kelvoran
