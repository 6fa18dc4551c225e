// Windows request assets from their own threads at once: every answer must still be whole and right.

#include "lib/serve_asset.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace kelvoran {
const AssetTable& fixture_assets();
}

namespace kelvoran {
namespace {

// Eight threads each serve every entry 50 times, each starting at its own offset, so that
// different entries are served at the same moment. The expected bytes are read before any thread
// starts. "/nonce.html" is checked only by key, because every serve fills it with fresh nonces.
// The counter is atomic because all threads add to it, and it is read only after every join.
TEST(ServeAssetConcurrently, EveryRequestGetsItsOwnCorrectCopy) {
    const AssetTable& table = fixture_assets();
    std::vector<std::string> expected;
    for (const AssetEntry& entry : table.entries) expected.emplace_back(table.lookup(entry.key)->view());

    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round)
                for (std::size_t i = 0; i < table.entries.size(); ++i) {
                    const std::size_t at = (i + static_cast<std::size_t>(t)) % table.entries.size();
                    // Each call gets its own policy text; nothing is shared between calls but the
                    // table.
                    auto served = serve_asset(table, table.entries[at].key, "script-src 'self'");
                    const bool is_nonce_page = table.entries[at].key == "/nonce.html";
                    if (!served || served->key != table.entries[at].key ||
                        (!is_nonce_page && served->bytes.view() != expected[at]))
                        ++wrong;
                }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace kelvoran
