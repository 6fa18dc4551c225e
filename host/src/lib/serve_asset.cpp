/*
 * Turns a request path into a served asset: find_for_request tries a fixed chain of table keys,
 * the entry is decompressed, its media type comes from the key's extension or its first bytes, and
 * text types get a UTF-8 charset. For keys ending in ".html", a Content-Security-Policy is built
 * from the given policy plus the table's script hashes. If the page carries nonce placeholders,
 * each occurrence is replaced by its own random nonce and that nonce is added to "script-src" or
 * "style-src". served_size uses the same lookup without decompressing or logging.
 */
#include "lib/serve_asset.h"

#include "host/percent_encoding.h"
#include "host/utf8.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <utility>

namespace kelvoran {

namespace {

bool is_text_type(std::string_view mime) {
    // Only these types get "; charset=utf-8"; for example "text/css" becomes "text/css;
    // charset=utf-8", while "application/wasm" stays unchanged.
    return mime.starts_with("text/") || mime == "application/json" || mime == "image/svg+xml";
}

// Each char is cast to uint8_t before comparing, so high bytes in a magic string match the
// unsigned content bytes.
bool starts_with_bytes(std::span<const std::uint8_t> bytes, std::string_view magic) {
    return bytes.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin(), [](char a, std::uint8_t b) {
               return static_cast<std::uint8_t>(a) == b;
           });
}

// Strips only spaces and tabs; other whitespace stays part of the directive.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Splits on ';' and drops empty pieces: "default-src 'self'; ; img-src data:" gives ["default-src
// 'self'", "img-src data:"].
std::vector<std::string_view> directives_of(std::string_view policy) {
    std::vector<std::string_view> directives;
    while (!policy.empty()) {
        const std::size_t end = policy.find(';');
        const std::string_view directive = trim(policy.substr(0, end));
        if (!directive.empty()) directives.push_back(directive);
        if (end == std::string_view::npos) break;
        policy.remove_prefix(end + 1);
    }
    return directives;
}

std::string_view directive_name(std::string_view directive) {
    // Text up to the first space; a directive with no space is its own name.
    return directive.substr(0, directive.find(' '));
}

// A nonce of 128 bits from the system's CSPRNG, in standard Base64.
std::expected<std::string, std::string> fresh_nonce() {
    std::array<unsigned char, 16> random{};
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1)
        return std::unexpected(std::string("no random numbers for a page nonce"));
    // 16 bytes encode to 4 * 6 = 24 Base64 characters, plus one for the NUL that EVP_EncodeBlock
    // appends; the returned length excludes that NUL.
    std::array<unsigned char, 4 * ((16 + 2) / 3) + 1> encoded{};
    const int length = EVP_EncodeBlock(encoded.data(), random.data(), static_cast<int>(random.size()));
    return std::string(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(length));
}

// Replaces every occurrence of `placeholder` by its own fresh nonce; answers the nonce sources.
std::expected<std::vector<std::string>, std::string> fill_nonces(std::string& page, std::string_view placeholder) {
    std::vector<std::string> sources;
    // The search resumes just past the inserted nonce, so Base64 text just written is never
    // searched again.
    for (std::size_t at = page.find(placeholder); at != std::string::npos; at = page.find(placeholder, at)) {
        auto nonce = fresh_nonce();
        // On failure the page is left partly filled; the caller discards it along with the error.
        if (!nonce) return std::unexpected(nonce.error());
        page.replace(at, placeholder.size(), *nonce);
        at += nonce->size();
        sources.push_back("'nonce-" + *nonce + "'");
    }
    return sources;
}

} // namespace

std::string percent_decode_lossy(std::string_view text) {
    return utf8::make_valid(percent_decode_keeping_invalid(text));
}

std::string media_type(std::string_view key, std::span<const std::uint8_t> bytes) {
    static constexpr std::pair<std::string_view, std::string_view> kByExtension[] = {
        {".html", "text/html"},        {".htm", "text/html"},         {".css", "text/css"},
        {".js", "text/javascript"},    {".mjs", "text/javascript"},   {".wasm", "application/wasm"},
        {".woff2", "font/woff2"},      {".woff", "font/woff"},        {".ttf", "font/ttf"},
        {".otf", "font/otf"},          {".txt", "text/plain"},        {".png", "image/png"},
        {".svg", "image/svg+xml"},     {".json", "application/json"}, {".map", "application/json"},
        {".ico", "image/vnd.microsoft.icon"},
    };
    // rfind gives npos when there is no '/', and npos + 1 wraps to 0, so the whole key is the
    // name; "/assets/app.js" gives "app.js" and then ".js".
    const std::string_view name = key.substr(key.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    // Only the last dot counts and matching is case-sensitive: "x.tar.gz" looks up ".gz", and
    // ".PNG" falls through to content sniffing.
    if (dot != std::string_view::npos) {
        const std::string_view extension = name.substr(dot);
        for (const auto& [known, mime] : kByExtension)
            if (extension == known) return std::string(mime);
    }
    // No extension we know: look at the content.
    static constexpr std::pair<std::string_view, std::string_view> kByMagic[] = {
        {std::string_view("\0asm", 4), "application/wasm"},
        {"\x89PNG\r\n\x1a\n", "image/png"},
        {"wOF2", "font/woff2"},
        {"wOFF", "font/woff"},
        {"<!DOCTYPE html", "text/html"},
        {"<!doctype html", "text/html"},
        {"<html", "text/html"},
    };
    for (const auto& [magic, mime] : kByMagic)
        if (starts_with_bytes(bytes, magic)) return std::string(mime);
    return "application/octet-stream";
}

// For the policy "default-src 'self'; img-src data:", directive "script-src" and the source
// 'nonce-N', no script-src exists, so "script-src 'self' 'nonce-N'" is appended. If the directive
// exists, the sources are added to it, and to every occurrence when it repeats. Empty sources
// never add a directive. The output is always rejoined with "; ".
std::string add_sources(std::string_view policy, std::string_view directive, const std::vector<std::string>& sources) {
    std::vector<std::string> directives;
    bool found = false;
    std::string_view defaults;
    for (std::string_view existing : directives_of(policy)) {
        std::string text(existing);
        // `defaults` keeps its leading space, so concatenating it onto the directive name yields a
        // well-formed directive.
        if (directive_name(existing) == "default-src") defaults = existing.substr(std::string_view("default-src").size());
        if (directive_name(existing) == directive) {
            found = true;
            for (const std::string& source : sources) text += " " + source;
        }
        directives.push_back(std::move(text));
    }
    if (!found && !sources.empty()) {
        std::string text = std::string(directive) + std::string(defaults);
        for (const std::string& source : sources) text += " " + source;
        directives.push_back(std::move(text));
    }
    std::string out;
    for (const std::string& text : directives) out += (out.empty() ? "" : "; ") + text;
    return out;
}

namespace {

struct Found {
    std::string path; // decoded, without its leading "/"
    const AssetEntry* entry = nullptr;
};

// The entry a request path names: the path itself, then as a page, then as a folder's page, then
// the application's page.
Found find_for_request(const AssetTable& assets, std::string_view request_path, const DebugLog& debug_log) {
    // Only one trailing slash is removed, so "/docs/" is looked up the same way as "/docs".
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    Found found{percent_decode_lossy(request_path)};
    std::string& path = found.path;
    // A request for "/" ends up empty here and becomes "index.html"; otherwise the first
    // character, the leading "/", is dropped.
    if (path.empty()) path = "index.html";
    else path.erase(0, 1);

    // For "/docs" the lookup tries "/docs", "/docs.html", "/docs/index.html" and then
    // "/index.html"; the loop stops at the first hit.
    const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
    for (std::size_t i = 0; i < std::size(candidates) && !found.entry; ++i) {
        found.entry = assets.find(candidates[i]);
        // Each miss is logged together with the next candidate; the last candidate has no
        // successor, so its miss is not logged.
        if (!found.entry && debug_log && i + 1 < std::size(candidates))
            debug_log("asset \"" + candidates[i] + "\" not found for path \"" + path + "\"; trying \"" +
                      candidates[i + 1] + "\"");
    }
    return found;
}

} // namespace

std::optional<std::size_t> served_size(const AssetTable& assets, std::string_view request_path) {
    const Found found = find_for_request(assets, request_path, {});
    if (!found.entry) return std::nullopt;
    // The stored entry size, read without decompressing.
    return found.entry->size;
}

std::expected<ServedAsset, std::string> serve_asset(const AssetTable& assets, std::string_view request_path,
                                                    std::string_view content_security_policy,
                                                    const DebugLog& debug_log) {
    const Found found = find_for_request(assets, request_path, debug_log);
    const AssetEntry* entry = found.entry;
    // Reached only when even "/index.html" is missing, because it is the last candidate.
    if (!entry) return std::unexpected("asset not found: " + found.path);

    std::optional<ByteBuffer> bytes = decompress(*entry);
    if (!bytes) return std::unexpected("asset damaged: " + std::string(entry->key));

    ServedAsset served;
    served.key = std::string(entry->key);
    served.mime_type = media_type(served.key, bytes->span());
    // For example, "image/png" stays as it is, while "application/json" gains the charset suffix.
    served.content_type = is_text_type(served.mime_type) ? served.mime_type + "; charset=utf-8" : served.mime_type;

    // Only ".html" keys get a policy, so an ".htm" page is served without one. The table's hashes
    // are added even when the page has no placeholders.
    if (served.key.ends_with(".html")) {
        std::string policy = add_sources(content_security_policy, "script-src", assets.csp_hashes(served.key));
        const std::string_view page = bytes->view();
        // The page is copied only when a placeholder is present; otherwise the decompressed bytes
        // are served as they are.
        if (page.find(kScriptNoncePlaceholder) != std::string_view::npos ||
            page.find(kStyleNoncePlaceholder) != std::string_view::npos) {
            std::string filled(page);
            // Both fills happen before the policy changes, so a nonce failure returns an error
            // without any half-built policy.
            auto script_nonces = fill_nonces(filled, kScriptNoncePlaceholder);
            if (!script_nonces) return std::unexpected(script_nonces.error());
            auto style_nonces = fill_nonces(filled, kStyleNoncePlaceholder);
            if (!style_nonces) return std::unexpected(style_nonces.error());
            policy = add_sources(policy, "script-src", *script_nonces);
            policy = add_sources(policy, "style-src", *style_nonces);
            bytes = ByteBuffer::copy_of(std::string_view(filled));
        }
        served.content_security_policy = std::move(policy);
    }
    served.bytes = std::move(*bytes);
    return served;
}

} // namespace kelvoran
