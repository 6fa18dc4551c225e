#pragma once

// The rule by which the application origin answers a window's request for a path.

#include "host/byte_buffer.h"
#include "lib/asset_table.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran {

// Written into a page where each occurrence should carry a fresh nonce; serving replaces every one
// by its own random value and allows that value in "script-src" or "style-src".
inline constexpr std::string_view kScriptNoncePlaceholder = "__KELVORAN_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__KELVORAN_STYLE_NONCE__";

struct ServedAsset {
    std::string key;          // the key that was found
    std::string mime_type;    // "text/html", "text/javascript", "application/wasm", ...
    std::string content_type; // the mime type with "; charset=utf-8" for text types
    ByteBuffer bytes;         // decompressed (nonce placeholders already replaced)
    std::optional<std::string> content_security_policy; // only for ".html" keys
};

using DebugLog = std::function<void(std::string_view)>;

// Answers the asset for a request path (the URI's path, still percent-encoded), or the
// asset-not-found error. A page that names no entry gets "/index.html", so the error is seen only
// when the table lacks that too (or an entry cannot be decompressed).
std::expected<ServedAsset, std::string> serve_asset(const AssetTable& assets, std::string_view request_path,
                                                    std::string_view content_security_policy,
                                                    const DebugLog& debug_log = {});

// The uncompressed size of the entry that serve_asset answers for a request path, before it is
// decompressed; nothing when there is none.
std::optional<std::size_t> served_size(const AssetTable& assets, std::string_view request_path);

// Percent-decodes `text` as UTF-8: "%" and two hex digits give that byte, any other "%" stays as it
// is, and every ill-formed UTF-8 sequence in the result becomes U+FFFD.
std::string percent_decode_lossy(std::string_view text);

// The media type of an entry, from its key's extension and, for unknown extensions, its first bytes.
std::string media_type(std::string_view key, std::span<const std::uint8_t> bytes);

// The policy with `sources` appended to `directive` ("script-src", "style-src"). A policy without that
// directive gets one that starts from the "default-src" sources, so adding never narrows the policy.
std::string add_sources(std::string_view policy, std::string_view directive, const std::vector<std::string>& sources);

} // namespace kelvoran
