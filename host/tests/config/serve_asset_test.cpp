/*
 * Tests serve_asset against the fixture table: which key a request path resolves to and how many
 * misses it logs, the media type and Content-Type chosen, and the policy and per-response nonces
 * that pages carry. The path is percent-decoded and loses its leading "/" and one trailing "/"; it
 * is then tried as itself, with ".html", as a folder's "index.html", and last as "/index.html",
 * with each miss before the hit passed to the log callback. directive and nonces_in pull parts out
 * of the served policy and page so that nonces can be matched against the policy. add_sources and
 * percent_decode_lossy are also tested on their own.
 */
#include "lib/serve_asset.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kelvoran {
const AssetTable& fixture_assets();
}

namespace kelvoran {
namespace {

// The same text generated_context gives for the fixture; pages are served with hashes and nonces
// added to it.
constexpr std::string_view kPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data: blob:; connect-src 'self' ipc: ipc://localhost";

// Pairs the served asset with every line the log callback received during that one request.
struct Served {
    ServedAsset asset;
    std::vector<std::string> log;
};

// A failed serve is recorded as a test failure and replaced by a default ServedAsset, so the
// caller's checks fail on its empty key instead of dereferencing an error.
Served serve(std::string_view path) {
    std::vector<std::string> log;
    auto served = serve_asset(fixture_assets(), path, kPolicy, [&](std::string_view line) { log.emplace_back(line); });
    EXPECT_TRUE(served.has_value()) << path << ": " << (served ? "" : served.error());
    return {served ? std::move(*served) : ServedAsset{}, std::move(log)};
}

struct PathCase {
    const char* request;
    const char* key;
    std::size_t misses; // candidates tried before the hit
};

// "/docs" misses "/docs" and "/docs.html" and hits "/docs/index.html", so two misses. "/fonts/"
// misses all three candidates and falls back. In the last case only one "/" is dropped, so ".js/"
// stays on the name and nothing but the fallback matches.
TEST(ServeAsset, FindsTheFirstCandidateThatExists) {
    const PathCase cases[] = {
        {"", "/index.html", 0},
        {"/", "/index.html", 0},
        {"/index.html", "/index.html", 0},
        {"/index", "/index.html", 1},
        {"/nonce", "/nonce.html", 1},
        {"/docs", "/docs/index.html", 2},
        {"/docs/", "/docs/index.html", 2},
        {"/fonts/", "/index.html", 3},
        {"/api/fonts/noto-sans-kr-ttf", "/index.html", 3},
        {"/Index.html", "/index.html", 3}, // keys are case-sensitive: only the fallback matches
        {"/fonts/HwpSymbols.woff2", "/fonts/HwpSymbols.woff2", 0},
        {"/fonts/HwpSymbols%2Ewoff2", "/fonts/HwpSymbols.woff2", 0},
        {"/fonts/HwpSymbols%2ewoff2", "/fonts/HwpSymbols.woff2", 0},
        {"/fonts/%ED%95%9C%EA%B8%80.txt", "/fonts/한글.txt", 0},
        {"/fonts/%ED%95.txt", "/index.html", 3},  // ill-formed UTF-8 never matches a real name
        {"/assets/index-Fx1a2b3c.js//", "/index.html", 3}, // only one trailing "/" is dropped
    };
    for (const PathCase& c : cases) {
        const Served served = serve(c.request);
        EXPECT_EQ(served.asset.key, c.key) << c.request;
        EXPECT_EQ(served.log.size(), c.misses) << c.request;
        // The size that decides where a request is served is that of the entry it is served.
        const AssetEntry* entry = fixture_assets().find(c.key);
        ASSERT_NE(entry, nullptr) << c.key;
        // served_size resolves the path the same way, so it must report the size of the entry
        // actually served, fallback included.
        EXPECT_EQ(served_size(fixture_assets(), c.request), entry->size) << c.request;
    }
}

// Each line names the missed key, the request path without its slashes, and the candidate tried
// next.
TEST(ServeAsset, LogsEachMissWithTheNextCandidate) {
    const Served served = serve("/fonts/");
    EXPECT_EQ(served.log, (std::vector<std::string>{
                              R"(asset "/fonts" not found for path "fonts"; trying "/fonts.html")",
                              R"(asset "/fonts.html" not found for path "fonts"; trying "/fonts/index.html")",
                              R"(asset "/fonts/index.html" not found for path "fonts"; trying "/index.html")",
                          }));
}

TEST(ServeAsset, WithoutAPageToFallBackOnTheRequestFails) {
    const AssetTable empty{};
    // With an empty table even "/index.html" misses, so the request fails, and the error names the
    // path without its slash; serve_asset is called here without a log callback.
    const auto served = serve_asset(empty, "/anything", kPolicy);
    ASSERT_FALSE(served.has_value());
    EXPECT_EQ(served.error(), "asset not found: anything");
    EXPECT_EQ(served_size(empty, "/anything"), std::nullopt);
}

// Text types get "; charset=utf-8" in Content-Type and binary types do not; "/assets/picture" has
// no extension, so its bytes decide.
TEST(ServeAsset, MediaTypesComeFromTheExtensionOrTheContent) {
    const struct {
        const char* request;
        const char* mime;
        const char* content_type;
    } cases[] = {
        {"/index.html", "text/html", "text/html; charset=utf-8"},
        {"/assets/index-Cs9d8e7f.css", "text/css", "text/css; charset=utf-8"},
        {"/assets/index-Fx1a2b3c.js", "text/javascript", "text/javascript; charset=utf-8"},
        {"/assets/engine_bg-Wm0n1o2p.wasm", "application/wasm", "application/wasm"},
        {"/fonts/HwpSymbols.woff2", "font/woff2", "font/woff2"},
        {"/fonts/licenses/OFL-test.txt", "text/plain", "text/plain; charset=utf-8"},
        {"/data/empty.json", "application/json", "application/json; charset=utf-8"},
        {"/assets/picture", "image/png", "image/png"}, // no extension: the PNG signature decides
        {"/assets/unknown.bin", "application/octet-stream", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        const Served served = serve(c.request);
        EXPECT_EQ(served.asset.mime_type, c.mime) << c.request;
        EXPECT_EQ(served.asset.content_type, c.content_type) << c.request;
    }
    // WebAssembly's magic bytes, "\0asm" followed by version 1, identify the type when the path
    // has no extension.
    const std::uint8_t wasm[] = {0, 'a', 's', 'm', 1, 0, 0, 0};
    EXPECT_EQ(media_type("/engine", wasm), "application/wasm");
    EXPECT_EQ(media_type("/logo.svg", {}), "image/svg+xml");
    EXPECT_EQ(media_type("/logo.png", {}), "image/png");
    // The extension is taken only from the last path segment, so the dot in "v1.2" does not count.
    EXPECT_EQ(media_type("/v1.2/readme", {}), "application/octet-stream"); // a dot in a folder is no extension
}

TEST(ServeAsset, PagesCarryThePolicyWithTheScriptHashes) {
    const Served served = serve("/");
    const auto& hashes = fixture_assets().script_hashes;
    ASSERT_EQ(hashes.size(), 2u);
    // The table's hashes are added to script-src in table order, after the sources already there,
    // while every other directive is left as configured.
    const std::string expected = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' " + std::string(hashes[0]) + " " +
                                 std::string(hashes[1]) +
                                 "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
                                 "font-src 'self' data: blob:; connect-src 'self' ipc: ipc://localhost";
    EXPECT_EQ(served.asset.content_security_policy, expected);
    // The served page must have no "__KELVORAN_" placeholder left in it.
    EXPECT_EQ(served.asset.bytes.view().find("__KELVORAN_"), std::string_view::npos);
}

// Scripts, styles, fonts, wasm and text all come back with no policy at all, not an empty one.
TEST(ServeAsset, NothingButPagesCarryAPolicy) {
    for (const char* request : {"/assets/index-Fx1a2b3c.js", "/assets/index-Cs9d8e7f.css", "/fonts/HwpSymbols.woff2",
                                "/assets/engine_bg-Wm0n1o2p.wasm", "/fonts/licenses/OFL-test.txt"})
        EXPECT_FALSE(serve(request).asset.content_security_policy.has_value()) << request;
}

// Splits the policy at each "; " and returns the first part whose name is followed by a space, or
// an empty string. For kPolicy, "style-src" gives "style-src 'self' 'unsafe-inline'"; at the last
// part, end is the policy's size, so at moves past it and the loop ends.
std::string directive(const std::string& policy, std::string_view name) {
    for (std::size_t at = 0; at < policy.size();) {
        const std::size_t end = std::min(policy.find("; ", at), policy.size());
        const std::string part = policy.substr(at, end - at);
        if (part.starts_with(std::string(name) + " ")) return part;
        at = end + 2;
    }
    return {};
}

// Collects the text between each nonce=" and the next quote, in page order; searching again from
// at + 1 moves past the match just found.
std::vector<std::string> nonces_in(std::string_view page) {
    std::vector<std::string> nonces;
    for (std::size_t at = page.find("nonce=\""); at != std::string_view::npos; at = page.find("nonce=\"", at + 1)) {
        const std::size_t start = at + 7;
        nonces.emplace_back(page.substr(start, page.find('"', start) - start));
    }
    return nonces;
}

// The page holds a style and two scripts with nonce placeholders. Each must get its own nonce, the
// style's only in style-src and the scripts' in script-src, next to the table's hash. A second
// request must get different nonces, so they are made for each response and never cached.
TEST(ServeAsset, EveryNoncePlaceholderGetsItsOwnFreshNonceAllowedByThePolicy) {
    const Served first = serve("/nonce.html");
    const std::string page(first.asset.bytes.view());
    EXPECT_EQ(page.find("__KELVORAN_"), std::string::npos);

    const std::vector<std::string> nonces = nonces_in(page); // style, script, script
    ASSERT_EQ(nonces.size(), 3u);
    EXPECT_EQ(std::set<std::string>(nonces.begin(), nonces.end()).size(), 3u);
    // 16 bytes in Base64 take six four-character groups, padding included, hence 24 characters.
    for (const std::string& nonce : nonces) EXPECT_EQ(nonce.size(), 24u) << nonce; // 128 bits in Base64

    const std::string policy = first.asset.content_security_policy.value();
    EXPECT_EQ(directive(policy, "style-src"), "style-src 'self' 'unsafe-inline' 'nonce-" + nonces[0] + "'");
    const std::string scripts = directive(policy, "script-src");
    EXPECT_NE(scripts.find("'nonce-" + nonces[1] + "'"), std::string::npos);
    EXPECT_NE(scripts.find("'nonce-" + nonces[2] + "'"), std::string::npos);
    EXPECT_EQ(scripts.find("'nonce-" + nonces[0] + "'"), std::string::npos);
    EXPECT_NE(scripts.find("'sha256-ShPZs6SyOIfeOg7tsGkUC0BIIQiM/4HlSLumBwNEK6k='"), std::string::npos);

    const Served second = serve("/nonce.html");
    EXPECT_NE(nonces_in(second.asset.bytes.view()), nonces);
}

// When the directive exists, the sources go on its end; when it is missing, a new one is appended,
// seeded with default-src's sources. script-src-elem does not count as script-src, since the whole
// name must match, and an empty source list leaves the policy unchanged.
TEST(AddSources, AppendsToTheNamedDirectiveOrStartsOneFromTheDefaults) {
    const std::vector<std::string> hash = {"'sha256-x'"};
    EXPECT_EQ(add_sources("default-src 'self'; script-src 'self'", "script-src", hash),
              "default-src 'self'; script-src 'self' 'sha256-x'");
    EXPECT_EQ(add_sources("default-src 'self' data:", "script-src", hash),
              "default-src 'self' data:; script-src 'self' data: 'sha256-x'");
    EXPECT_EQ(add_sources("default-src 'self'; script-src-elem 'none'", "script-src", hash),
              "default-src 'self'; script-src-elem 'none'; script-src 'self' 'sha256-x'");
    EXPECT_EQ(add_sources(kPolicy, "script-src", {}), kPolicy);
}

// Escapes are decoded with either case of hex, while a "%" not followed by two hex digits is kept
// as it is. Bytes that do not form valid UTF-8 become U+FFFD: a truncated sequence as one
// replacement, and an overlong form, a surrogate or a code point past U+10FFFF as one replacement
// per byte.
TEST(PercentDecode, DecodesEscapesAndReplacesIllFormedUtf8) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/plain", "/plain"},
        {"%41%2e%2E", "A.."},
        {"%zz%4%", "%zz%4%"},          // not an escape: kept as it is
        {"%C3%A9", "é"},
        {"%F0%9F%98%80", "😀"},
        {"%FF", "\uFFFD"},
        {"%E2%82", "\uFFFD"},          // a truncated sequence is one replacement
        {"%E2%82x", "\uFFFDx"},
        {"%C0%AF", "\uFFFD\uFFFD"},    // overlong
        {"%ED%A0%80", "\uFFFD\uFFFD\uFFFD"}, // a surrogate
        {"%F4%90%80%80", "\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
        {"%80a", "\uFFFDa"},
    };
    for (const auto& c : cases) EXPECT_EQ(percent_decode_lossy(c.in), c.out) << c.in;
    // %00 decodes to a real NUL that stays inside the string rather than ending it.
    EXPECT_EQ(percent_decode_lossy("a%00b"), std::string("a\0b", 3));
}

} // namespace
} // namespace kelvoran
