#pragma once

// The rule by which the application origin answers a window's request for a path.

#include "host/byte_buffer.h"
#include "lib/asset_table.h"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvoran {

struct ServedAsset {
    std::string key;       // the key that was found
    std::string mime_type; // "text/html", "text/javascript", "application/wasm", ...
    ByteBuffer bytes;      // decompressed
    std::optional<std::string> content_security_policy; // only for ".html" keys
};

using DebugLog = std::function<void(std::string_view)>;

// Answers the asset for a request path (the URI's path, still percent-encoded), or the
// asset-not-found error.
std::expected<ServedAsset, std::string> serve_asset(const AssetTable& assets, std::string_view request_path,
                                                    std::string_view content_security_policy,
                                                    const DebugLog& debug_log = {});

} // namespace kelvoran
