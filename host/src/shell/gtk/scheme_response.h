#pragma once

// A custom-scheme request (the application origin's or the command channel's) finished with one
// complete response, and the byte containers it takes.

#include "host/byte_buffer.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _GBytes GBytes;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace kelvoran {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Hands the buffer's memory to the bytes without a copy.
GBytes* bytes_of_buffer(ByteBuffer buffer);
GBytes* bytes_of_text(std::string_view text);

// Finishes `request` with `status`, `content_type` and `headers`. Takes `body`.
void respond(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* body,
             const HeaderList& headers);

} // namespace kelvoran
