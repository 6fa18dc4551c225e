/*
 * Builds the application's fixed context: identity, parsed version, one main window, the content
 * security policy, icons, permissions, the asset table and the version resource fields. The
 * version constant goes through a strict semantic-version parser first, and generated_context
 * throws when it does not parse, so a bad constant cannot yield a context with mismatched version
 * fields.
 */
#include "lib/generated_context.h"

#include "lib/identity.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>

namespace kelvoran {

namespace {

constexpr std::string_view kProductName = "퀘도란";
constexpr std::string_view kVersion = "0.2.0";

// The application origin is kelvoran://localhost ('self'); the command channel is ipc://localhost.
constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data: blob:; connect-src 'self' ipc: ipc://localhost";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Takes only decimal digits, refuses leading zeros such as "07" while allowing "0", and lets
// from_chars report overflow; e.g. "4294967296" is too large where unsigned has 32 bits.
std::expected<unsigned, std::string> parse_number(std::string_view text, std::string_view what) {
    if (text.empty() || !std::ranges::all_of(text, is_digit)) return std::unexpected(std::string(what) + " is not a number");
    if (text.size() > 1 && text.front() == '0') return std::unexpected(std::string(what) + " has a leading zero");
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::unexpected(std::string(what) + " is too large");
    return value;
}

// Dot-separated non-empty identifiers; numeric ones without leading zeros where `numeric_rule`.
bool valid_identifiers(std::string_view text, bool numeric_rule) {
    // Splits at each dot; an empty part, as in "a..b" or a trailing dot, fails. With numeric_rule,
    // leading zeros are refused only in all-digit parts, so "01" fails but "0a" passes.
    if (text.empty()) return false;
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        if (part.empty() || !std::ranges::all_of(part, is_identifier_char)) return false;
        if (numeric_rule && part.size() > 1 && part.front() == '0' && std::ranges::all_of(part, is_digit)) return false;
        if (dot == std::string_view::npos) return true;
        text.remove_prefix(dot + 1);
    }
}

} // namespace

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
    // Every refusal quotes the whole input and says why.
    const auto refuse = [&](const std::string& why) {
        return std::unexpected("\"" + std::string(text) + "\" is not a semantic version: " + why);
    };
    SemanticVersion version;
    std::string_view rest = text;
    // Build metadata is split off at the first '+', then the pre-release at the first '-' of what
    // remains, so a '-' after '+' stays in the build part: "1.0.0+a-b" has no pre-release.
    if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
        version.build = std::string(rest.substr(plus + 1));
        if (!valid_identifiers(version.build, false)) return refuse("bad build metadata");
        rest = rest.substr(0, plus);
    }
    if (const std::size_t minus = rest.find('-'); minus != std::string_view::npos) {
        version.pre_release = std::string(rest.substr(minus + 1));
        if (!valid_identifiers(version.pre_release, true)) return refuse("bad pre-release");
        rest = rest.substr(0, minus);
    }
    unsigned* const fields[] = {&version.major, &version.minor, &version.patch};
    const std::string_view names[] = {"major", "minor", "patch"};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t dot = rest.find('.');
        if ((i < 2) == (dot == std::string_view::npos)) return refuse("needs exactly three numbers");
        // For the patch number dot is npos, so substr takes the whole remainder.
        auto number = parse_number(rest.substr(0, dot), names[i]);
        if (!number) return refuse(number.error());
        *fields[i] = *number;
        rest = i < 2 ? rest.substr(dot + 1) : std::string_view();
    }
    return version;
}

AppContext generated_context(AssetTable assets) {
    AppContext context;
    context.identity = {
        .product_name = std::string(kProductName),
        .executable = "kelvoran",
        .version = std::string(kVersion),
        .identifier = kApplicationIdentifier,
        .authors = "도르만",
        .description = "퀘도란 — 한글 문서(.hwp, .hwpx) 편집기 (GTK 데스크톱 셸)",
    };
    // Parsed from the same constant as identity.version, so both always agree; a parse failure
    // throws instead of returning.
    auto version = parse_semantic_version(context.identity.version);
    if (!version) throw std::runtime_error("the application version " + version.error());
    context.version = std::move(*version);

    WindowSettings main_window;
    main_window.label = "main";
    context.windows.push_back(std::move(main_window));

    context.content_security_policy = std::string(kContentSecurityPolicy);
    context.packaging_icons = {"32x32.png", "128x128.png", "128x128@2x.png", "icon.icns", "icon.ico"};
    const std::span<const std::uint8_t> icon = embedded_window_icon();
    // The icon bytes are copied into the context's own vector.
    context.window_icon.assign(icon.begin(), icon.end());
    context.permissions = command_permissions();
    context.global_page_interface = true;
    // Only the spans are stored; the embedded file bytes are not copied.
    context.assets = assets;
    context.version_info = {
        .company_name = "dalmo",
        .file_description = std::string(kProductName),
        .file_version = std::string(kVersion),
        .product_name = std::string(kProductName),
        .product_version = std::string(kVersion),
    };
    context.manifest_dependencies = {{"Microsoft.Windows.Common-Controls", "6.0.0.0"}};
    return context;
}

} // namespace kelvoran
