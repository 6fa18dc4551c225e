// The yardstick of the document benchmarks: what a plain program pays for the same bytes with
// system calls, doing the work the program does and no more. Prints one JSON object of
// milliseconds per run.
//   kelvoran_bench_document_floor read <file> <runs>
//   kelvoran_bench_document_floor save <source> <target> <runs>
// "read": open, fstat, back a fresh buffer with memory in one call, as the program backs its own,
// and read the whole file into it. "save": the bytes are in memory already, as the page's are;
// timed is only writing them to "<target>.tmp", fsync-free like the host, and renaming it over
// the target.
// The yardsticks of earlier rounds, kept beside them: "read-unbacked" leaves the buffer to fault
// page by page, "read-save" times the unbacked read before the save as well.

#include "host/system/memory.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Bytes {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
};

Bytes read_fresh(const char* path, bool backed)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(path);
        std::exit(1);
    }
    struct stat info {};
    ::fstat(fd, &info);
    Bytes bytes;
    bytes.size = static_cast<std::size_t>(info.st_size);
    bytes.data.reset(new std::uint8_t[bytes.size ? bytes.size : 1]);
    if (backed)
        kelvoran::system::prefault_for_writing(bytes.data.get(), bytes.size);
    std::size_t filled = 0;
    while (filled < bytes.size) {
        auto got = ::read(fd, bytes.data.get() + filled, bytes.size - filled);
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return bytes;
}

void write_replace(const std::string& target, const Bytes& bytes)
{
    std::string temporary = target + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(temporary.c_str());
        std::exit(1);
    }
    std::size_t written = 0;
    while (written < bytes.size) {
        auto count = ::write(fd, bytes.data.get() + written, bytes.size - written);
        if (count <= 0)
            break;
        written += static_cast<std::size_t>(count);
    }
    ::close(fd);
    ::rename(temporary.c_str(), target.c_str());
}

double since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fputs("usage: read|read-unbacked <file> <runs> | save|read-save <source> <target> <runs>\n", stderr);
        return 2;
    }
    std::string mode = argv[1];
    bool save = mode == "save" || mode == "read-save";
    int runs = std::atoi(argv[save ? 4 : 3]);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        if (mode == "save") {
            auto bytes = read_fresh(argv[2], true);
            auto start = Clock::now();
            write_replace(argv[3], bytes);
            times.push_back(since(start));
            continue;
        }
        auto start = Clock::now();
        auto bytes = read_fresh(argv[2], mode == "read");
        if (save)
            write_replace(argv[3], bytes);
        times.push_back(since(start));
    }
    std::printf("{\"ms\": [");
    for (std::size_t i = 0; i < times.size(); ++i)
        std::printf("%s%.3f", i ? ", " : "", times[i]);
    std::printf("]}\n");
    return 0;
}
