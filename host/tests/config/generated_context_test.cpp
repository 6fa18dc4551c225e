/*
 * Checks the application context that generated_context builds from the fixture asset table:
 * identity and version, the version-info block and manifest dependency, the policy text, the
 * single main window, permissions and icons. Each test calls generated_context afresh, and the
 * context refers to the table rather than copying it, which one test confirms by comparing the
 * entries' data pointers. The icon test reads the files from KELVORAN_ICONS_DIR and checks their
 * headers. The semantic-version test lists strings that must parse into their parts and strings
 * that must be refused with a message that quotes the input.
 */
#include "lib/generated_context.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kelvoran {
// Only declared here; every test passes this one table, and the serving tests declare the same
// function.
const AssetTable& fixture_assets();
}

namespace kelvoran {
namespace {

namespace fs = std::filesystem;

TEST(GeneratedContext, Identity) {
    const AppContext context = generated_context(fixture_assets());
    EXPECT_EQ(context.identity.product_name, "퀘도란");
    EXPECT_EQ(context.identity.executable, "kelvoran");
    EXPECT_EQ(context.identity.version, "0.2.0");
    EXPECT_EQ(context.identity.identifier, "com.dalmo.kelvoran");
    EXPECT_EQ(context.identity.authors, "도르만");
    EXPECT_EQ(context.identity.description, "퀘도란 — 한글 문서(.hwp, .hwpx) 편집기 (GTK 데스크톱 셸)");
    // The numeric fields must agree with the version string "0.2.0" split at its dots: 0, 2 and 0.
    EXPECT_EQ(context.version.major, 0u);
    EXPECT_EQ(context.version.minor, 2u);
    EXPECT_EQ(context.version.patch, 0u);
    EXPECT_TRUE(context.global_page_interface);

    EXPECT_EQ(context.version_info.company_name, "dalmo");
    EXPECT_EQ(context.version_info.file_description, "퀘도란");
    EXPECT_EQ(context.version_info.file_version, "0.2.0");
    EXPECT_EQ(context.version_info.product_name, "퀘도란");
    EXPECT_EQ(context.version_info.product_version, "0.2.0");
    // Exactly one manifest dependency, so the index below is in range.
    ASSERT_EQ(context.manifest_dependencies.size(), 1u);
    EXPECT_EQ(context.manifest_dependencies[0].name, "Microsoft.Windows.Common-Controls");
    EXPECT_EQ(context.manifest_dependencies[0].version, "6.0.0.0");
}

TEST(GeneratedContext, PolicyText) {
    EXPECT_EQ(generated_context(fixture_assets()).content_security_policy,
              "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
              "img-src 'self' data: blob:; font-src 'self' data: blob:; connect-src 'self' ipc: ipc://localhost");
}

TEST(GeneratedContext, TheOneWindowIsMain) {
    const AppContext context = generated_context(fixture_assets());
    ASSERT_EQ(context.windows.size(), 1u);
    const WindowSettings& main = context.windows[0];
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.page, "index.html");
    EXPECT_EQ(main.title, "퀘도란");
    // The default size of 1280 by 860 lies above the minimum of 960 by 640.
    EXPECT_EQ(std::pair(main.width, main.height), std::pair(1280, 860));
    EXPECT_EQ(std::pair(main.min_width, main.min_height), std::pair(960, 640));
    EXPECT_FALSE(main.max_width || main.max_height);
    EXPECT_TRUE(main.centered && main.resizable && main.maximizable && main.minimizable && main.closable);
    EXPECT_TRUE(main.visible && main.focused && main.decorations && main.file_drop && main.javascript && main.autofill);
    EXPECT_FALSE(main.maximized || main.fullscreen || main.always_on_top || main.zoom_hotkeys);
}

TEST(GeneratedContext, CarriesTheTablePermissionsAndIcons) {
    const AssetTable& table = fixture_assets();
    const AppContext context = generated_context(table);
    // Equal data pointers prove the context's entries are the table's own storage; a copy would
    // have its own buffer.
    EXPECT_EQ(context.assets.entries.data(), table.entries.data()) << "the table is referred to, never copied";
    // These counts are the ones the permissions tests spell out: fifteen granted commands, and an
    // allow and a deny entry for each of twelve host commands.
    EXPECT_EQ(context.permissions.grants.size(), 15u);
    EXPECT_EQ(context.permissions.manifest.size(), 24u);
    EXPECT_EQ(context.packaging_icons,
              (std::vector<std::string>{"32x32.png", "128x128.png", "128x128@2x.png", "icon.icns", "icon.ico"}));
    const std::string icon = testing::read_text(fs::path(KELVORAN_ICONS_DIR) / "32x32.png");
    // The window icon must be the 32x32 PNG byte for byte.
    EXPECT_EQ(std::string(context.window_icon.begin(), context.window_icon.end()), icon);
}

// The pixel size a PNG's header gives.
std::pair<unsigned, unsigned> png_size(const std::string& png) {
    // Reads four bytes at `at` as a big-endian number; the casts to unsigned char stop bytes of
    // 0x80 and up from sign-extending. The bytes 00 00 01 00 give 256.
    const auto be32 = [&](std::size_t at) {
        return (unsigned(static_cast<unsigned char>(png[at])) << 24) | (unsigned(static_cast<unsigned char>(png[at + 1])) << 16) |
               (unsigned(static_cast<unsigned char>(png[at + 2])) << 8) | unsigned(static_cast<unsigned char>(png[at + 3]));
    };
    // A PNG opens with its eight-byte signature, then the IHDR chunk's length and type, so the
    // width sits at offset 16 and the height at 20. Anything shorter than 24 bytes or without the
    // signature yields {0, 0}, which fails every size check.
    if (png.size() < 24 || !png.starts_with("\x89PNG\r\n\x1a\n")) return {0, 0};
    return {be32(16), be32(20)};
}

TEST(GeneratedContext, EveryPackagingIconIsInTheIconsFolder) {
    const fs::path icons = KELVORAN_ICONS_DIR;
    EXPECT_EQ(png_size(testing::read_text(icons / "32x32.png")), std::pair(32u, 32u));
    EXPECT_EQ(png_size(testing::read_text(icons / "128x128.png")), std::pair(128u, 128u));
    EXPECT_EQ(png_size(testing::read_text(icons / "128x128@2x.png")), std::pair(256u, 256u));
    EXPECT_TRUE(testing::read_text(icons / "icon.icns").starts_with("icns"));
    const std::string ico = testing::read_text(icons / "icon.ico");
    ASSERT_GE(ico.size(), 6u);
    // An ICO header opens with a reserved zero word and the type 1 as a little-endian word; byte 4
    // is the low byte of the image count.
    EXPECT_EQ(ico.substr(0, 4), std::string("\0\0\1\0", 4));
    EXPECT_EQ(static_cast<unsigned char>(ico[4]), 6u) << "sixteen to 256 pixels: six images";
}

// The good cases show that a pre-release part may start with a zero when it is not all digits
// ("0a") and that a build part may keep leading zeros ("007").
TEST(SemanticVersion, ParsesStrictly) {
    const struct {
        const char* text;
        unsigned major, minor, patch;
        const char* pre_release;
        const char* build;
    } good[] = {
        {"0.2.0", 0, 2, 0, "", ""},
        {"10.20.30", 10, 20, 30, "", ""},
        {"1.0.0-alpha.1", 1, 0, 0, "alpha.1", ""},
        {"1.0.0-0a.x-y", 1, 0, 0, "0a.x-y", ""},
        {"1.0.0+build.007", 1, 0, 0, "", "build.007"},
        {"1.2.3-rc.1+sha.5114f85", 1, 2, 3, "rc.1", "sha.5114f85"},
    };
    for (const auto& c : good) {
        const auto version = parse_semantic_version(c.text);
        ASSERT_TRUE(version.has_value()) << c.text << ": " << version.error();
        EXPECT_EQ(version->major, c.major) << c.text;
        EXPECT_EQ(version->minor, c.minor) << c.text;
        EXPECT_EQ(version->patch, c.patch) << c.text;
        EXPECT_EQ(version->pre_release, c.pre_release) << c.text;
        EXPECT_EQ(version->build, c.build) << c.text;
    }
    // Refused: missing or extra parts, numbers with leading zeros, any surrounding text or space,
    // empty parts or identifiers, a numeric pre-release with a leading zero, "_" or a second "+",
    // and 4294967296, one past the largest 32-bit unsigned.
    for (const char* bad : {"", "0", "0.2", "0.2.0.1", "01.2.0", "0.02.0", "0.2.00", "v0.2.0", " 0.2.0", "0.2.0 ",
                            "0..0", "0.2.x", "0.2.-1", "0.2.0-", "0.2.0+", "0.2.0-01", "0.2.0-a..b", "0.2.0-a_b",
                            "0.2.0+a+b", "4294967296.0.0", "+1.2.3", "1.2.3-+x"}) {
        const auto version = parse_semantic_version(bad);
        EXPECT_FALSE(version.has_value()) << '"' << bad << '"';
        // The guard keeps error() from being called on a parsed value when the EXPECT above has
        // already failed.
        if (!version) {
            EXPECT_TRUE(version.error().starts_with("\"" + std::string(bad) + "\" is not a semantic version"));
        }
    }
}

} // namespace
} // namespace kelvoran
