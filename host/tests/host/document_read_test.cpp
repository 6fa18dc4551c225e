// The read limit, and reading a whole document into one buffer.

#include "host/document_read.h"
#include "host/system/memory.h"
#include "host_fixture.h"

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <fstream>
#include <numeric>

namespace kelvoran::testing {
namespace {

// A file of `size` bytes that occupies next to no disk.
#ifdef _WIN32
// Not std::filesystem::resize_file: the MinGW runtime behind it (ftruncate64) checks the disk's
// free space first, and under Wine it now and then refuses with "File too large".
void make_sparse(const std::filesystem::path& path, std::uintmax_t size)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "error " << ::GetLastError();
    DWORD ignored = 0;
    (void)::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr); // best effort
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    const bool sized = ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
    const DWORD error = sized ? 0 : ::GetLastError();
    ::CloseHandle(file);
    ASSERT_TRUE(sized) << "error " << error;
}
#else
void make_sparse(const std::filesystem::path& path, std::uintmax_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).close();
    std::filesystem::resize_file(path, size);
}
#endif

TEST_F(HostTest, ReadsAFileOfExactlyTheLimit)
{
    auto document = dir / "limit.hwp";
    make_sparse(document, static_cast<off_t>(kReadLimit));
    grant("main", document);

    auto read = host.read_file("main", document);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->size(), kReadLimit);
    EXPECT_EQ(read->data()[0], 0);
    EXPECT_EQ(read->data()[kReadLimit - 1], 0);
}

TEST_F(HostTest, RefusesAFileOneByteOverTheLimitWithItsSizeWrittenOut)
{
    auto document = dir / "over.hwp";
    make_sparse(document, static_cast<off_t>(kReadLimit + 1));
    grant("main", document);

    auto read = host.read_file("main", document);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "파일이 너무 커요(268435457바이트).");
}

TEST_F(HostTest, ReadsEmptyAndSmallFilesExactly)
{
    std::string binary(70'000, '\0');
    std::iota(binary.begin(), binary.end(), 0);
    for (const auto& contents : {std::string(), std::string("x"), binary}) {
        SCOPED_TRACE(contents.size());
        auto document = file("doc-" + std::to_string(contents.size()) + ".hwp", contents);
        grant("main", document);
        auto read = host.read_file("main", document);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->view(), contents);
    }
}

// Bytes that never repeat within a few hundred MiB, so a stretch read twice or out of place shows.
std::string numbered_bytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    return bytes;
}

#ifndef _WIN32 // reading from a descriptor is the Linux form of the read
std::expected<ByteBuffer, std::string> read_file_with_hint(const std::filesystem::path& path, std::size_t hint)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected("cannot open " + path.string());
    auto read = read_to_end(fd, hint);
    ::close(fd);
    return read;
}

// The size taken before the read may be out of date by the time the bytes are read.
TEST(ReadToEnd, ReadsWhateverTheFileHoldsWhenTheSizeWasWrong)
{
    TempDir dir;
    std::string contents(200'000, '\0');
    std::iota(contents.begin(), contents.end(), 7);
    auto path = dir.write("grown.hwp", contents);

    for (std::size_t hint : {std::size_t{0}, std::size_t{1}, std::size_t{65'536}, contents.size(),
                             contents.size() + 1000}) {
        SCOPED_TRACE(hint);
        auto read = read_file_with_hint(path, hint);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->view(), contents);
    }
}

// The buffer is backed a stretch of 16 MiB at a time; sizes around and across those stretches.
TEST(ReadToEnd, ReadsAcrossTheStretchesItBacksAhead)
{
    constexpr std::size_t mib = 1024 * 1024;
    TempDir dir;
    for (std::size_t size : {16 * mib - 1, 16 * mib, 16 * mib + 1, 33 * mib + 5}) {
        SCOPED_TRACE(size);
        auto contents = numbered_bytes(size);
        auto path = dir.write("stretches.hwp", contents);
        for (std::size_t hint : {size, size / 3}) {
            SCOPED_TRACE(hint);
            auto read = read_file_with_hint(path, hint);
            ASSERT_TRUE(read) << read.error();
            ASSERT_EQ(read->size(), contents.size());
            EXPECT_TRUE(read->view() == contents);
        }
    }
}

TEST(PrefaultForWriting, BacksTheWholePagesOfAFreshMappingAndKeepsEveryByte)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t pages = 8;
    void* mapped = ::mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* base = static_cast<std::uint8_t*>(mapped);
#ifdef MADV_POPULATE_WRITE
    if (::madvise(mapped, page, MADV_POPULATE_WRITE) != 0 && errno == EINVAL) {
        ::munmap(mapped, pages * page);
        GTEST_SKIP() << "this kernel cannot back memory ahead of use";
    }
#endif
    // Only the first and last pages are touched, and hold bytes that must survive.
    base[0] = 0x11;
    base[page - 1] = 0x22;
    base[(pages - 1) * page] = 0x33;
    base[pages * page - 1] = 0x44;

    // A range that starts and ends inside those two pages.
    system::prefault_for_writing(base + page - 1, (pages - 2) * page + 2);

    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(::mincore(mapped, pages * page, resident.data()), 0);
#ifdef MADV_POPULATE_WRITE
    for (std::size_t i = 1; i + 1 < pages; ++i)
        EXPECT_TRUE(resident[i] & 1) << "page " << i << " was not backed";
#endif
    EXPECT_EQ(base[0], 0x11);
    EXPECT_EQ(base[page - 1], 0x22);
    EXPECT_EQ(base[(pages - 1) * page], 0x33);
    EXPECT_EQ(base[pages * page - 1], 0x44);
    for (std::size_t i = page; i < (pages - 1) * page; ++i)
        ASSERT_EQ(base[i], 0) << "at " << i;
    ::munmap(mapped, pages * page);
}
#endif

// Written-over memory keeps its bytes, whatever part of it is asked for.
TEST(PrefaultForWriting, LeavesTheContentsOfAUsedBufferAlone)
{
    auto text = numbered_bytes(3 * 65536 + 123);
    const std::vector<std::uint8_t> contents(text.begin(), text.end());
    auto buffer = contents;
    for (auto [offset, size] : {std::pair<std::size_t, std::size_t>{0, buffer.size()}, {1, 4096}, {77, 65536 * 2},
                                {buffer.size(), 0}}) {
        system::prefault_for_writing(buffer.data() + offset, size);
        ASSERT_TRUE(buffer == contents) << offset << " " << size;
    }
    system::prefault_for_writing(nullptr, 0);
}

#ifndef _WIN32
TEST(ReadToEnd, AnswersTheErrorTextOfAFailedRead)
{
    TempDir dir;
    int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    auto read = read_to_end(fd, 16);
    ::close(fd);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), error_text(std::error_code(EISDIR, std::system_category())));
}
#endif

} // namespace
} // namespace kelvoran::testing
