#pragma once

// The application context: everything fixed at build time that the shell needs to run.

#include "lib/asset_table.h"
#include "lib/permissions.h"
#include "lib/window_settings.h"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran {

struct SemanticVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    std::string pre_release; // after "-", empty when none
    std::string build;       // after "+", empty when none
};

// Parses "MAJOR.MINOR.PATCH[-PRE][+BUILD]" strictly: decimal numbers without leading zeros, dot-separated
// identifiers of [0-9A-Za-z-], numeric pre-release identifiers without leading zeros.
std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

struct AppIdentity {
    std::string product_name; // "퀘도란"
    std::string executable;   // "kelvoran"
    std::string version;      // "0.2.0"
    std::string identifier;   // reverse-domain, three labels
    std::string authors;
    std::string description;
};

// Data of the Windows executable resources. Nothing on this platform compiles them; they are kept
// here so that every build target reads the same values.
struct VersionInfo {
    std::string company_name;
    std::string file_description;
    std::string file_version;
    std::string product_name;
    std::string product_version;
};

struct ManifestDependency {
    std::string name;    // "Microsoft.Windows.Common-Controls"
    std::string version; // "6.0.0.0"
    std::string processor_architecture = "*";
};

struct AppContext {
    AppIdentity identity;
    SemanticVersion version;
    std::vector<WindowSettings> windows; // exactly "main"
    std::string content_security_policy;
    std::vector<std::string> packaging_icons; // file names under host/icons
    std::vector<unsigned char> window_icon;   // PNG bytes; empty when none
    Permissions permissions;
    bool global_page_interface = true;
    AssetTable assets;
    VersionInfo version_info;
    std::vector<ManifestDependency> manifest_dependencies;
};

// Assembles the context around `assets`. A version text that is not a semantic version is a fatal
// error: it throws std::runtime_error naming the text.
AppContext generated_context(AssetTable assets);

// The application's window icon (a PNG), embedded with the asset table but not part of it.
std::span<const std::uint8_t> embedded_window_icon();

} // namespace kelvoran
