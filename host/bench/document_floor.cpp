// The yardstick of the document benchmarks: what a plain program pays for the same bytes with
// system calls into fresh buffers. Prints one JSON object of milliseconds per run.
//   kelvoran_bench_document_floor read <file> <runs>
//   kelvoran_bench_document_floor save <source> <target> <runs>
// "read": open, fstat, read the whole file into a fresh buffer. "save": the same read, then
// write the bytes to "<target>.tmp", fsync-free like the host, and rename it over the target.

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

std::unique_ptr<unsigned char[]> read_fresh(const char* path, std::size_t& size)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(path);
        std::exit(1);
    }
    struct stat info {};
    ::fstat(fd, &info);
    size = static_cast<std::size_t>(info.st_size);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size ? size : 1]);
    std::size_t filled = 0;
    while (filled < size) {
        auto got = ::read(fd, buffer.get() + filled, size - filled);
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return buffer;
}

void write_replace(const std::string& target, const unsigned char* bytes, std::size_t size)
{
    std::string temporary = target + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(temporary.c_str());
        std::exit(1);
    }
    std::size_t written = 0;
    while (written < size) {
        auto count = ::write(fd, bytes + written, size - written);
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
        std::fputs("usage: read <file> <runs> | save <source> <target> <runs>\n", stderr);
        return 2;
    }
    std::string mode = argv[1];
    bool save = mode == "save";
    int runs = std::atoi(argv[save ? 4 : 3]);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        std::size_t size = 0;
        auto start = Clock::now();
        auto bytes = read_fresh(argv[2], size);
        if (save)
            write_replace(argv[3], bytes.get(), size);
        times.push_back(since(start));
    }
    std::printf("{\"ms\": [");
    for (std::size_t i = 0; i < times.size(); ++i)
        std::printf("%s%.3f", i ? ", " : "", times[i]);
    std::printf("]}\n");
    return 0;
}
