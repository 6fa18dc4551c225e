#pragma once

// The page's files, embedded in the executable at build time, each compressed on its own.

#include "host/byte_buffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran {

struct AssetEntry {
    std::string_view key;                  // "/index.html", "/fonts/HwpSymbols.woff2", ...
    std::span<const std::uint8_t> compressed; // one Brotli stream
    std::size_t size = 0;                  // uncompressed, so a lookup allocates once
};

struct PageHashes {
    std::string_view html_key;
    std::span<const std::string_view> hashes; // the page's own inline-script hashes
};

// A small value referring to static data of the executable; copying it never copies the data.
struct AssetTable {
    std::span<const AssetEntry> entries;             // sorted by key
    std::span<const std::string_view> script_hashes; // "'sha256-...'", ascending
    std::span<const PageHashes> page_hashes;

    // A freshly decompressed copy of the file, or nothing when the key is absent (or, which a
    // table made at build time never has, when its stream is damaged).
    std::optional<ByteBuffer> lookup(std::string_view key) const;
    // The entry with exactly this key (case-sensitive), or null.
    const AssetEntry* find(std::string_view key) const;
    bool contains(std::string_view key) const;
    // The global script hashes followed by the page's own, for an HTML key.
    std::vector<std::string> csp_hashes(std::string_view html_key) const;
};

// The table generated from the page's build output.
const AssetTable& embedded_assets();

// Decompresses one entry; nothing when its stream is damaged or does not give `entry.size` bytes.
std::optional<ByteBuffer> decompress(const AssetEntry& entry);

} // namespace kelvoran
