// Loading and changing a full recent list (10 entries), file write included; and the format
// alone, without the file system.

#include "files_bench_dir.h"
#include "recent/recent_store.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using kelvoran::RecentEntry;
using kelvoran::RecentStore;
using kelvoran::bench::ScratchDir;

// All four benchmarks use these ten entries. They share one folder and have non-ASCII names, and
// entry n is opened n milliseconds after the first, which fixes their order.
std::vector<RecentEntry> full_list()
{
    std::vector<RecentEntry> entries;
    for (int n = 0; n < 10; ++n) {
        std::string name = "보고서 " + std::to_string(n) + ".hwp";
        entries.push_back({"/home/user/문서/2024/" + name, name, 1700000000000ULL + n});
    }
    return entries;
}

void write_list(const std::filesystem::path& file)
{
    // The file holds exactly the writer's own text, so loading starts from input the reader
    // accepts.
    std::ofstream(file, std::ios::binary) << kelvoran::serialize_recent_entries(full_list());
}

void BM_RecentLoadFull(benchmark::State& state)
{
    ScratchDir dir;
    const auto file = dir.path() / "recent-documents.json";
    write_list(file);
    for (auto _ : state) {
        // Each iteration reads and parses the file anew. Any count but 10 stops the run with an
        // error, so the benchmark never times an empty or partial list.
        auto store = RecentStore::load(file);
        if (store.entries.size() != 10) {
            state.SkipWithError("the list did not load");
            break;
        }
        benchmark::DoNotOptimize(store);
    }
}

void BM_RecentPushFull(benchmark::State& state)
{
    ScratchDir dir;
    const auto file = dir.path() / "recent-documents.json";
    write_list(file);
    // The store is loaded once before the loop, so only `push` is timed.
    auto store = RecentStore::load(file);
    // Starting above the list's newest time (1700000000009) makes every pushed entry the newest.
    std::uint64_t clock = 1800000000000ULL;
    const auto keys = full_list();
    std::size_t next = 0;
    for (auto _ : state) {
        // Alternate between a key already listed (moves to the front) and a new one (drops the last).
        RecentEntry entry = next % 2 ? keys[next % keys.size()] : RecentEntry{"/new/" + std::to_string(next), "n.hwp", 0};
        entry.opened_at = ++clock;
        store.push(std::move(entry));
        // Odd `next` re-pushes keys[next % 10] (next=3 gives keys[3]), and even `next` pushes a
        // fresh "/new/<next>", so the list stays at ten entries throughout.
        ++next;
    }
}

void BM_RecentParseFull(benchmark::State& state)
{
    // The text is made once outside the loop, so only parsing is measured.
    const auto text = kelvoran::serialize_recent_entries(full_list());
    for (auto _ : state)
        benchmark::DoNotOptimize(kelvoran::parse_recent_entries(text));
    // Throughput counts the whole serialized text once per iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_RecentSerializeFull(benchmark::State& state)
{
    const auto entries = full_list();
    for (auto _ : state)
        benchmark::DoNotOptimize(kelvoran::serialize_recent_entries(entries));
}

BENCHMARK(BM_RecentLoadFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecentPushFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecentParseFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecentSerializeFull)->Unit(benchmark::kMicrosecond);

} // namespace
