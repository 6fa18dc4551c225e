/*
 * Reads files out of the embedded asset table. A lookup binary-searches the key-sorted entries,
 * and a hit is decompressed from its own Brotli stream into a fresh buffer of exactly the recorded
 * size. csp_hashes joins the global script hashes with those listed for one page.
 */
#include "lib/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace kelvoran {

std::optional<ByteBuffer> decompress(const AssetEntry& entry) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder) return std::nullopt;
    // One spare byte past the recorded size, so a stream longer than recorded shows up as damage
    // instead of being cut short silently.
    ByteBuffer out = ByteBuffer::uninitialized(entry.size + 1);
    std::size_t available_in = entry.compressed.size();
    const std::uint8_t* next_in = entry.compressed.data();
    std::size_t available_out = out.size();
    std::uint8_t* next_out = out.data();
    // One call with all the input; anything but success with no input left and exactly entry.size
    // bytes written is refused. E.g. recorded 10 but the stream yields 11: the spare byte takes
    // the eleventh and 11 differs from 10.
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                                     &available_out, &next_out, nullptr);
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0 || out.size() - available_out != entry.size)
        return std::nullopt;
    out.truncate(entry.size);
    return out;
}

const AssetEntry* AssetTable::find(std::string_view key) const {
    // The search projects each entry onto its key and relies on entries being sorted by key; the
    // equality test rejects the next-larger key lower_bound lands on when the key is absent.
    const auto it = std::ranges::lower_bound(entries, key, {}, &AssetEntry::key);
    return it != entries.end() && it->key == key ? &*it : nullptr;
}

bool AssetTable::contains(std::string_view key) const {
    return find(key) != nullptr;
}

std::optional<ByteBuffer> AssetTable::lookup(std::string_view key) const {
    const AssetEntry* entry = find(key);
    if (!entry) return std::nullopt;
    return decompress(*entry);
}

std::vector<std::string> AssetTable::csp_hashes(std::string_view html_key) const {
    std::vector<std::string> hashes(script_hashes.begin(), script_hashes.end());
    // Linear search where the first matching page wins; an unknown key yields only the global
    // hashes.
    const auto page = std::ranges::find(page_hashes, html_key, &PageHashes::html_key);
    if (page != page_hashes.end()) hashes.insert(hashes.end(), page->hashes.begin(), page->hashes.end());
    return hashes;
}

} // namespace kelvoran
