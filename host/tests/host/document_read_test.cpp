// The read limit, and reading a whole document into one buffer.

#include "host/document_read.h"
#include "host_fixture.h"

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <fcntl.h>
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

#ifndef _WIN32 // reading from a descriptor is the Linux form of the read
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
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        auto read = read_to_end(fd, hint);
        ::close(fd);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->view(), contents);
    }
}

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
