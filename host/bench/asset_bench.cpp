// What one request under the application origin costs the host: `serve_asset` on the embedded
// table for the page document, the engine module and the largest entry, next to the bare Brotli
// decompression of the same entry into a fresh buffer, its yardstick. A made-up entry of the full
// engine module's size (12,905,154 bytes) shows what a release build's module costs, whatever
// module the page's build at hand carries.

#include "lib/asset_table.h"
#include "lib/generated_context.h"
#include "lib/serve_asset.h"

#include <benchmark/benchmark.h>
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using kelvoran::AssetEntry;

constexpr std::size_t kFullEngineBytes = 12'905'154;
constexpr std::string_view kMadeUpKey = "/assets/engine-full-size.wasm";

const AssetEntry& largest_entry()
{
    const auto& entries = kelvoran::embedded_assets().entries;
    return *std::ranges::max_element(entries, {}, &AssetEntry::size);
}

const AssetEntry* engine_entry()
{
    for (const auto& entry : kelvoran::embedded_assets().entries) {
        if (entry.key.starts_with("/assets/") && entry.key.ends_with(".wasm"))
            return &entry;
    }
    return nullptr;
}

// A table of one entry of the full module's size: bytes of a small alphabet, so that it
// compresses about as well as a module does (a few to one).
const kelvoran::AssetTable& made_up_table()
{
    static std::vector<std::uint8_t> compressed;
    static AssetEntry entry;
    static kelvoran::AssetTable table;
    if (table.entries.empty()) {
        std::vector<std::uint8_t> bytes(kFullEngineBytes);
        std::uint32_t state = 12345;
        for (auto& byte : bytes) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>("\0\x01\x02\x20\x41\x7f\x80\xff"[(state >> 24) & 7] + ((state >> 16) & 3));
        }
        std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
        compressed.resize(size);
        BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(), bytes.data(), &size,
                              compressed.data());
        compressed.resize(size);
        entry = AssetEntry{kMadeUpKey, compressed, bytes.size()};
        table.entries = std::span<const AssetEntry>(&entry, 1);
    }
    return table;
}

void serve_from(benchmark::State& state, const kelvoran::AssetTable& assets, std::string request_path)
{
    const std::string policy = kelvoran::generated_context(assets).content_security_policy;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto served = kelvoran::serve_asset(assets, request_path, policy);
        if (!served) {
            state.SkipWithError(served.error().c_str());
            return;
        }
        bytes = served->bytes.size();
        benchmark::DoNotOptimize(served->bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["bytes"] = static_cast<double>(bytes);
}

void decompress_only(benchmark::State& state, const AssetEntry* entry)
{
    for (auto _ : state) {
        auto out = std::make_unique_for_overwrite<std::uint8_t[]>(entry->size);
        std::size_t size = entry->size;
        if (BrotliDecoderDecompress(entry->compressed.size(), entry->compressed.data(), &size, out.get()) !=
            BROTLI_DECODER_RESULT_SUCCESS) {
            state.SkipWithError("the entry does not decompress");
            return;
        }
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * entry->size));
}

} // namespace

int main(int argc, char** argv)
{
    const auto* page = kelvoran::embedded_assets().find("/index.html");
    const auto* engine = engine_entry();
    if (!page || !engine) {
        std::fputs("the embedded table lacks /index.html or the engine module\n", stderr);
        return 1;
    }
    const auto& largest = largest_entry();
    const auto& made_up = made_up_table().entries.front();
    struct Case {
        const char* name;
        const AssetEntry* entry;
        const kelvoran::AssetTable* table;
        benchmark::TimeUnit unit;
    };
    const Case cases[] = {
        {"index.html", page, &kelvoran::embedded_assets(), benchmark::kMicrosecond},
        {"engine", engine, &kelvoran::embedded_assets(), benchmark::kMicrosecond},
        {"largest", &largest, &kelvoran::embedded_assets(), benchmark::kMillisecond},
        {"full-size-engine", &made_up, &made_up_table(), benchmark::kMillisecond},
    };
    for (const auto& c : cases) {
        benchmark::RegisterBenchmark((std::string("serve_asset/") + c.name).c_str(), serve_from, std::cref(*c.table),
                                     std::string(c.entry->key))
            ->Unit(c.unit);
        benchmark::RegisterBenchmark((std::string("decompress/") + c.name).c_str(), decompress_only, c.entry)
            ->Unit(c.unit);
        benchmark::AddCustomContext(std::string(c.name) + "_key", std::string(c.entry->key));
        benchmark::AddCustomContext(std::string(c.name) + "_bytes", std::to_string(c.entry->size));
        benchmark::AddCustomContext(std::string(c.name) + "_compressed_bytes",
                                    std::to_string(c.entry->compressed.size()));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
