#pragma once

// The application context: everything fixed at build time that the shell needs to run.

#include "lib/asset_table.h"
#include "lib/permissions.h"
#include "lib/window_settings.h"

#include <string>
#include <vector>

namespace kelvoran {

struct SemanticVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
};

struct AppIdentity {
    std::string product_name; // "퀘도란"
    std::string executable;   // "kelvoran"
    std::string version;      // "0.2.0"
    std::string identifier;   // reverse-domain, three labels
    std::string authors;
    std::string description;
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
};

AppContext generated_context(AssetTable assets);

} // namespace kelvoran
