// write_atomic (temporary sibling, permission copy, rename over the target) against a plain
// open/write/close of the same bytes to a fresh file.

#include "files_bench_dir.h"
#include "host/file_rules.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace {

using kelvoran::bench::ScratchDir;

// Fills a buffer with a repeatable pattern: byte i is the low 8 bits of i * 131 + (i >> 12), so i
// = 1 gives 131 and i = 4096 gives 1.
std::vector<std::uint8_t> document_bytes(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
    return bytes;
}

void BM_WriteAtomicOverExisting(benchmark::State& state)
{
    // Each run of the benchmark gets its own scratch folder, which is removed when the function
    // returns.
    ScratchDir dir;
    const auto bytes = document_bytes(static_cast<std::size_t>(state.range(0)));
    const auto target = dir.path() / "report.hwp";
    // One untimed write first, so that every timed call replaces a file that already exists.
    if (!kelvoran::write_atomic(target, bytes)) {
        state.SkipWithError("write_atomic failed");
        return;
    }
    for (auto _ : state) {
        auto result = kelvoran::write_atomic(target, bytes);
        if (!result) {
            state.SkipWithError(result.error().c_str());
            break;
        }
    }
    // With the 1 MiB argument, each iteration counts as 1,048,576 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_WriteAtomicNewTarget(benchmark::State& state)
{
    ScratchDir dir;
    const auto bytes = document_bytes(static_cast<std::size_t>(state.range(0)));
    const auto target = dir.path() / "report.hwp";
    for (auto _ : state) {
        // Removing the target is left out of the timing, so each timed call creates the file anew;
        // unlink's result is not checked.
        state.PauseTiming();
        ::unlink(target.c_str());
        state.ResumeTiming();
        if (!kelvoran::write_atomic(target, bytes)) {
            state.SkipWithError("write_atomic failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_PlainWriteFreshFile(benchmark::State& state)
{
    ScratchDir dir;
    const auto bytes = document_bytes(static_cast<std::size_t>(state.range(0)));
    const auto target = dir.path() / "report.hwp";
    for (auto _ : state) {
        state.PauseTiming();
        ::unlink(target.c_str());
        state.ResumeTiming();
        int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        const std::uint8_t* next = bytes.data();
        std::size_t left = bytes.size();
        // Loops because write may take fewer bytes than asked; a result of 0 or -1 stops the loop
        // and leaves `left` above zero.
        while (fd >= 0 && left > 0) {
            ssize_t written = ::write(fd, next, left);
            if (written <= 0)
                break;
            next += written;
            left -= static_cast<std::size_t>(written);
        }
        // A failed open, a short write or a failed close all skip the benchmark; close is not
        // called when open failed.
        if (fd < 0 || left != 0 || ::close(fd) != 0) {
            state.SkipWithError("plain write failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

constexpr std::int64_t kMiB = 1024 * 1024;

// Each benchmark runs at 1 MiB and 64 MiB; UseRealTime reports wall-clock time, which includes
// time blocked in system calls.
BENCHMARK(BM_WriteAtomicOverExisting)->Arg(1 * kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WriteAtomicNewTarget)->Arg(1 * kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainWriteFreshFile)->Arg(1 * kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
