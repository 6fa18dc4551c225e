/*
 * Checks the asset tables compiled into the host: the embedded front-end table and a fixture
 * table. Parameterized tests run over both tables. They check that every file of the table's
 * folder is present byte for byte, that keys are sorted and unique, and that script_hashes are the
 * CSP sha256 sources of the folder's .js files. Further tests pin the embedded build's file kinds
 * and counts. Others use the fixture to check exact-key lookup, that each lookup is its own copy,
 * that decompress rejects broken entries, and the per-page CSP hash lists.
 */
#include "lib/asset_table.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace kelvoran {
const AssetTable& fixture_assets();
}

namespace kelvoran {
namespace {

namespace fs = std::filesystem;

// Builds a CSP source such as 'sha256-…=' from a SHA-256 digest. Its 32 bytes encode to 44 base64
// characters with one '=' pad, so adding the 8-character prefix and the closing quote gives 53.
// EVP_EncodeBlock also writes a NUL, and 45 bytes fit in the 64-byte buffer.
std::string hash_source_of(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    unsigned char encoded[64];
    const int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
    return "'sha256-" + std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length)) + "'";
}

// One parameter per table: a name used in the test names, the table's accessor, and the folder its
// files came from.
struct TableCase {
    const char* name;
    const AssetTable& (*table)();
    const char* folder;
};

// The table embedded from the configured front-end folder, and our own fixture.
const TableCase kTables[] = {
    {"embedded", &embedded_assets, KELVORAN_DIST_DIR},
    {"fixture", &fixture_assets, KELVORAN_FIXTURE_DIR},
};

class EveryTable : public ::testing::TestWithParam<TableCase> {};

// The key is "/" plus the generic relative path, so folder/assets/a.js becomes "/assets/a.js".
// Comparing the sets catches files missing either way. The size check catches duplicate entries,
// which the set would collapse.
TEST_P(EveryTable, HoldsEveryFileOfItsFolderByteForByte) {
    const AssetTable& table = GetParam().table();
    const fs::path folder = GetParam().folder;
    std::set<std::string> keys_on_disk;
    for (const auto& file : fs::recursive_directory_iterator(folder)) {
        if (!file.is_regular_file()) continue;
        const std::string key = "/" + file.path().lexically_relative(folder).generic_string();
        keys_on_disk.insert(key);
        const auto bytes = table.lookup(key);
        ASSERT_TRUE(bytes.has_value()) << key;
        EXPECT_TRUE(bytes->view() == testing::read_text(file.path())) << key;
    }
    std::set<std::string> keys_in_table;
    for (const AssetEntry& entry : table.entries) keys_in_table.emplace(entry.key);
    EXPECT_EQ(keys_in_table, keys_on_disk);
    EXPECT_EQ(keys_in_table.size(), table.entries.size()) << "keys are unique";
}

TEST_P(EveryTable, KeysAreSortedSoLookupCanSearch) {
    const AssetTable& table = GetParam().table();
    EXPECT_TRUE(std::ranges::is_sorted(table.entries, {}, &AssetEntry::key));
    // find must return the address of the stored entry itself, which also shows that the binary
    // search reaches every key.
    for (const AssetEntry& entry : table.entries) EXPECT_EQ(table.find(entry.key), &entry) << entry.key;
}

TEST_P(EveryTable, ScriptHashesAreTheDigestsOfItsScriptsInAscendingOrder) {
    const AssetTable& table = GetParam().table();
    const fs::path folder = GetParam().folder;
    std::set<std::string> expected;
    for (const auto& file : fs::recursive_directory_iterator(folder))
        if (file.is_regular_file() && file.path().extension() == ".js") expected.insert(hash_source_of(testing::read_text(file.path())));

    const std::vector<std::string> hashes(table.script_hashes.begin(), table.script_hashes.end());
    EXPECT_EQ(std::set<std::string>(hashes.begin(), hashes.end()), expected);
    EXPECT_TRUE(std::ranges::is_sorted(hashes));
    for (const std::string& hash : hashes) {
        // 53 characters and the "='" ending follow from base64 of a 32-byte digest.
        EXPECT_EQ(hash.size(), 53u) << hash;
        EXPECT_TRUE(hash.starts_with("'sha256-") && hash.ends_with("='")) << hash;
    }
}

// The generator names each instance after its parameter, as in
// Tables/EveryTable.KeysAreSortedSoLookupCanSearch/embedded.
INSTANTIATE_TEST_SUITE_P(Tables, EveryTable, ::testing::ValuesIn(kTables),
                         [](const auto& info) { return std::string(info.param.name); });

// What the page's build gives the host: every key of the embedded table is of one kind, and each
// kind has its number of files (a content hash stands in the names where the build puts one).
TEST(EmbeddedAssets, HoldThePagesFilesByKind) {
    // `hash` is eight characters of the URL-safe base64 alphabet; `sha` is a dash followed by
    // eight lowercase hex digits.
    const std::string hash = "[A-Za-z0-9_-]{8}";
    const std::string sha = "-[0-9a-f]{8}";
    const struct {
        const char* kind;
        std::regex pattern;
        std::size_t count;
    } kinds[] = {
        {"page", std::regex("/index\\.html"), 1},
        {"style sheet", std::regex("/assets/index-" + hash + "\\.css"), 1},
        {"main script", std::regex("/assets/index-" + hash + "\\.js"), 1},
        {"engine loader", std::regex("/assets/kelvoran-client-" + hash + "\\.js"), 1},
        {"PDF export script", std::regex("/assets/export-pdf-" + hash + "\\.js"), 1},
        {"PDF writing library", std::regex("/assets/es-" + hash + "\\.js"), 1},
        {"font parsing library", std::regex("/assets/fontkit\\.es-" + hash + "\\.js"), 1},
        {"engine module", std::regex("/assets/kelvoran_bg-" + hash + "\\.wasm"), 1},
        {"web fonts",
         std::regex("/fonts/((Batang|BatangChe|Dotum|DotumChe|Gulim|GulimChe|Gungsuh|GungsuhChe)-Regular-ko" + sha +
                    "|GothicA1-(Medium|ExtraBold)-ko" + sha + "|IBMPlexSansKR-(Regular|Bold)" + sha +
                    "|HwpSymbols|NanumMyeongjo-(Regular|Bold)|PretendardVariable)\\.woff2"),
         16},
        {"interface font subsets", std::regex("/assets/woff2-dynamic-subset/PretendardVariable\\.subset\\.([0-9]|[1-8][0-9]|9[01])\\.woff2"), 92},
        {"font licence texts",
         std::regex("/fonts/licenses/OFL-(batang-gungsuh|gothic-a1|gulim-dotum|ibm-plex|nanum-myeongjo|pretendard)\\.txt"), 6},
    };
    std::map<std::string, std::size_t> counted;
    for (const AssetEntry& entry : embedded_assets().entries) {
        const std::string key(entry.key);
        // The first kind whose pattern matches the whole key wins, and a key that matches no kind
        // stops the test.
        const auto kind = std::ranges::find_if(kinds, [&](const auto& k) { return std::regex_match(key, k.pattern); });
        ASSERT_NE(kind, std::end(kinds)) << "a key of no kind: " << key;
        ++counted[kind->kind];
    }
    // operator[] counts a kind that never matched as 0, so a missing kind fails here.
    for (const auto& kind : kinds) EXPECT_EQ(counted[kind.kind], kind.count) << kind.kind;
    // 8 single files, 16 web fonts, 92 subsets (indices 0 to 91) and 6 licence texts add up to
    // 122.
    EXPECT_EQ(embedded_assets().entries.size(), 122u);
}

TEST(AssetTable, ScriptHashIsStandardBase64OfTheUncompressedScript) {
    // Worked out independently for assets/lazy-Lz4k5j6h.js of the fixture.
    const auto& hashes = fixture_assets().script_hashes;
    EXPECT_NE(std::ranges::find(hashes, "'sha256-urt1quL883v4y2C2MHSWFi14fF/A+WCAco2nkFEFl9k='"), hashes.end());
}

TEST(AssetTable, LookupIsByTheExactKey) {
    const AssetTable& table = fixture_assets();
    // Each key differs from a real one by case, a missing or extra slash, or a missing extension,
    // or names a folder or nothing. None of them is normalized into a match.
    for (const char* key : {"/Index.html", "index.html", "/index.html/", "/index", "/fonts", "", "/fonts/hwpsymbols.woff2"})
        EXPECT_FALSE(table.lookup(key).has_value()) << key;
    EXPECT_TRUE(table.lookup("/fonts/HwpSymbols.woff2").has_value());
    // A non-ASCII key matches through its UTF-8 bytes.
    EXPECT_TRUE(table.lookup("/fonts/한글.txt").has_value());
}

TEST(AssetTable, AnEmptyFileComesBackEmpty) {
    // A present but empty file gives an empty value, not an absent one.
    const auto bytes = fixture_assets().lookup("/data/empty.json");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(bytes->empty());
}

TEST(AssetTable, EachLookupIsItsOwnCopy) {
    auto first = fixture_assets().lookup("/index.html");
    auto second = fixture_assets().lookup("/index.html");
    ASSERT_TRUE(first && second);
    ASSERT_FALSE(first->empty());
    // Writing into one result must leave the other result and later lookups unchanged, since the
    // page starts with '<'.
    first->data()[0] = 'X';
    EXPECT_EQ(second->data()[0], '<');
    EXPECT_EQ(fixture_assets().lookup("/index.html")->data()[0], '<');
}

TEST(AssetTable, DamagedOrMisrecordedStreamsGiveNothing) {
    const AssetEntry& good = *fixture_assets().find("/index.html");
    const std::uint8_t garbage[] = {0xff, 0xfe, 0x00, 0x13, 0x37};
    const struct {
        const char* name;
        AssetEntry entry;
    } cases[] = {
        {"garbage", {good.key, garbage, good.size}},
        {"cut short", {good.key, good.compressed.first(good.compressed.size() / 2), good.size}},
        {"recorded size too small", {good.key, good.compressed, good.size - 1}},
        {"recorded size too large", {good.key, good.compressed, good.size + 1}},
        {"nothing", {good.key, {}, 0}},
    };
    for (const auto& c : cases) EXPECT_FALSE(decompress(c.entry).has_value()) << c.name;
    EXPECT_TRUE(decompress(good).has_value());
}

TEST(AssetTable, CspHashesAreTheGlobalOnesFollowedByThePagesOwn) {
    const AssetTable& table = fixture_assets();
    const std::vector<std::string> global(table.script_hashes.begin(), table.script_hashes.end());
    ASSERT_EQ(global.size(), 2u);

    // A page with no inline scripts, or a key that is no page, gets only the global hashes.
    EXPECT_EQ(table.csp_hashes("/index.html"), global);
    EXPECT_EQ(table.csp_hashes("/no-such-page.html"), global);

    std::vector<std::string> with_inline = global;
    with_inline.push_back("'sha256-ShPZs6SyOIfeOg7tsGkUC0BIIQiM/4HlSLumBwNEK6k='"); // "window.a = 1;"
    EXPECT_EQ(table.csp_hashes("/nonce.html"), with_inline);
}

TEST(AssetTable, EveryPageHasAnEntryAndIndexHasNoInlineScripts) {
    const AssetTable& table = fixture_assets();
    std::vector<std::string> pages;
    for (const PageHashes& page : table.page_hashes) pages.emplace_back(page.html_key);
    // Pages are listed in key order. The empty list for /index.html agrees with its csp_hashes
    // equalling the global list.
    EXPECT_EQ(pages, (std::vector<std::string>{"/docs/index.html", "/index.html", "/nonce.html"}));
    const auto index = std::ranges::find(table.page_hashes, "/index.html", &PageHashes::html_key);
    EXPECT_TRUE(index->hashes.empty());
}

} // namespace
} // namespace kelvoran
