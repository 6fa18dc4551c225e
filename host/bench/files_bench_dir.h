#pragma once

// A scratch folder for the file benchmarks, removed at exit. KELVORAN_BENCH_DIR picks the file
// system to measure on (the system's temporary folder otherwise).

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace kelvoran::bench {

class ScratchDir {
public:
    ScratchDir()
    {
        const char* base = std::getenv("KELVORAN_BENCH_DIR");
        std::string pattern =
            ((base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) / "kelvoran-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path_ = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace kelvoran::bench
