// The read limit, and reading a whole document into one buffer.

#include "host/document_read.h"
#include "host_fixture.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <fstream>
#include <numeric>

namespace kelvoran::testing {
namespace {

// A file of `size` bytes that occupies next to no disk.
void make_sparse(const std::filesystem::path& path, std::uintmax_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).close();
    std::filesystem::resize_file(path, size);
}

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
