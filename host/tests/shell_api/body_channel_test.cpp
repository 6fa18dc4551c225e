// Both ends of a raw body's channel, for real, the web process's end on a thread of its own: the
// host hands over a file, the page's bytes land in it whole or the body counts as lost, a write
// that fails is the writer's error, and a refused body lets the page go on. Also the packets
// that carry the descriptors.

#include "shell/common/body_writer.h"
#include "shell/common/descriptor_packet.h"
#include "shell/common/descriptor_transport.h"
#include "shell/common/descriptor_wire.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kelvoran::testing {
namespace {

// A connected pair of sequenced-packet sockets: the host's end and the web process's.
struct SocketPair {
    SocketPair()
    {
        int ends[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
        host = UniqueFd(ends[0]);
        web = UniqueFd(ends[1]);
    }
    UniqueFd host;
    UniqueFd web;
};

std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

std::string contents_of(int fd)
{
    std::string text;
    char chunk[65536];
    off_t offset = 0;
    for (ssize_t got; (got = ::pread(fd, chunk, sizeof chunk, offset)) > 0; offset += got)
        text.append(chunk, static_cast<std::size_t>(got));
    return text;
}

class BodyChannel : public ::testing::Test {
protected:
    TempDir dir;
    SocketPair ends;

    UniqueFd new_file(const char* name, int access = O_RDWR)
    {
        return UniqueFd(::open((dir / name).c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    }

    // The web process's end, writing `bytes` when asked.
    std::thread page_writing(const std::string& bytes)
    {
        return std::thread([this, &bytes] {
            write_body_when_asked(ends.web.get(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        });
    }
};

TEST_F(BodyChannel, ThePagesBytesLandInTheFileWhole)
{
    for (std::size_t size : {std::size_t{1}, std::size_t{4096}, std::size_t{3 * 1024 * 1024 + 5}}) {
        SCOPED_TRACE(size);
        SocketPair channel;
        std::swap(ends, channel);
        auto bytes = pattern(size);
        auto file = new_file(("whole-" + std::to_string(size)).c_str());
        auto page = page_writing(bytes);
        auto filled = fill_from_page(ends.host.get(), file.get(), size);
        page.join();
        EXPECT_TRUE(filled.has_value()) << (filled ? "" : filled.error().lost);
        EXPECT_EQ(contents_of(file.get()), bytes);
    }
}

TEST_F(BodyChannel, ABodyOfAnotherLengthThanThePageGaveIsLost)
{
    const struct {
        std::size_t written;
        std::uint64_t announced;
        const char* lost;
    } cases[] = {
        {3, 5, "3 of 5 bytes arrived"},
        {8, 5, "8 of 5 bytes arrived"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lost);
        SocketPair channel;
        std::swap(ends, channel);
        auto bytes = pattern(c.written);
        auto file = new_file(c.lost);
        auto page = page_writing(bytes);
        auto filled = fill_from_page(ends.host.get(), file.get(), c.announced);
        page.join();
        ASSERT_FALSE(filled.has_value());
        EXPECT_EQ(filled.error().lost, c.lost);
        EXPECT_FALSE(filled.error().write_error);
    }
}

TEST_F(BodyChannel, AWriteThatFailsIsTheWritersError)
{
    auto bytes = pattern(10);
    auto file = new_file("read-only", O_RDONLY);
    auto page = page_writing(bytes);
    auto filled = fill_from_page(ends.host.get(), file.get(), bytes.size());
    page.join();
    ASSERT_FALSE(filled.has_value());
    EXPECT_EQ(filled.error().write_error, std::error_code(EBADF, std::system_category()));
    EXPECT_TRUE(filled.error().lost.empty());
}

TEST_F(BodyChannel, AWriterThatEndsWithoutAnsweringLosesTheBody)
{
    auto file = new_file("unanswered");
    std::thread page([this] {
        std::uint8_t mark;
        auto asked = receive_packet(ends.web.get(), std::span(&mark, 1));
        (void)!::write(asked.fd, "ab", 2);
        ::close(asked.fd);
        ends.web.reset(); // the web process ends here
    });
    auto filled = fill_from_page(ends.host.get(), file.get(), 2);
    page.join();
    ASSERT_FALSE(filled.has_value());
    EXPECT_EQ(filled.error().lost, "the web process ended before it had written the body");
}

TEST_F(BodyChannel, AWriterThatIsGoneLosesTheBody)
{
    auto file = new_file("gone");
    ends.web.reset();
    auto filled = fill_from_page(ends.host.get(), file.get(), 2);
    ASSERT_FALSE(filled.has_value());
    EXPECT_NE(filled.error().lost.find("the web process did not take the file"), std::string::npos) << filled.error().lost;
}

// The page waits until the host asks; a refusal ends the wait even while another descriptor of
// the host's end stays open (the user message that brought it, say).
TEST_F(BodyChannel, ARefusedBodyLetsThePageGoOn)
{
    UniqueFd other_copy(::dup(ends.host.get()));
    auto bytes = pattern(10);
    auto page = page_writing(bytes);
    refuse_body(ends.host.get());
    page.join();
    std::uint8_t anything;
    EXPECT_EQ(::recv(ends.host.get(), &anything, 1, MSG_DONTWAIT), 0) << "nothing was written back";
}

TEST_F(BodyChannel, ABodyTakenIntoMemoryCannotBeChangedAfterwards)
{
    auto bytes = pattern(100 * 1024);
    int kept = -1;
    std::thread page([&] {
        std::uint8_t mark;
        auto asked = receive_packet(ends.web.get(), std::span(&mark, 1));
        BodyWritten answer;
        answer.count = static_cast<std::uint64_t>(::pwrite(asked.fd, bytes.data(), bytes.size(), 0));
        kept = asked.fd; // a web process that keeps its descriptor
        (void)send_packet(ends.web.get(), std::span(reinterpret_cast<const std::uint8_t*>(&answer), sizeof answer));
    });
    auto body = receive_body(ends.host.get(), bytes.size());
    page.join();
    ASSERT_TRUE(body.has_value()) << body.error();
    EXPECT_EQ(body->view(), bytes);
    EXPECT_LT(::pwrite(kept, "X", 1, 0), 0);
    EXPECT_NE(::ftruncate(kept, 0), 0);
    ::close(kept);
}

TEST_F(BodyChannel, ABodyOfAnotherLengthIsNotTakenIntoMemory)
{
    auto bytes = pattern(7);
    auto page = page_writing(bytes);
    auto body = receive_body(ends.host.get(), 9);
    page.join();
    ASSERT_FALSE(body.has_value());
    EXPECT_EQ(body.error(), "7 of 9 bytes arrived");
}

TEST(DescriptorPacket, CarriesItsBytesAndOneDescriptor)
{
    SocketPair ends;
    TempDir dir;
    UniqueFd file(::open(dir.write("a", "x").c_str(), O_RDONLY | O_CLOEXEC));
    const std::string text = "packet";
    ASSERT_TRUE(send_packet(ends.host.get(), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                            file.get()));
    std::vector<std::uint8_t> into(64);
    auto packet = receive_packet(ends.web.get(), into);
    UniqueFd received(packet.fd);
    ASSERT_EQ(packet.length, static_cast<ssize_t>(text.size()));
    EXPECT_EQ(std::string(into.begin(), into.begin() + packet.length), text);
    EXPECT_FALSE(packet.cut);
    struct stat sent {}, got {};
    ASSERT_EQ(::fstat(file.get(), &sent), 0);
    ASSERT_EQ(::fstat(received.get(), &got), 0);
    EXPECT_EQ(sent.st_ino, got.st_ino);
    EXPECT_NE(::fcntl(received.get(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(DescriptorPacket, APacketTooLongOrWithMoreDescriptorsIsCut)
{
    SocketPair ends;
    const std::string text = "a packet longer than the buffer";
    ASSERT_TRUE(send_packet(ends.host.get(), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    std::vector<std::uint8_t> small(4);
    auto packet = receive_packet(ends.web.get(), small);
    EXPECT_TRUE(packet.cut);
    EXPECT_EQ(packet.fd, -1);

    // Two descriptors where one was agreed: the first is kept, the other closed.
    int pair[2];
    ASSERT_EQ(::pipe2(pair, O_CLOEXEC), 0);
    char mark = 'w';
    iovec data{&mark, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(2 * sizeof(int));
    std::memcpy(CMSG_DATA(header), pair, sizeof pair);
    ASSERT_EQ(::sendmsg(ends.host.get(), &message, 0), 1);
    ::close(pair[1]);
    std::vector<std::uint8_t> into(4);
    packet = receive_packet(ends.web.get(), into);
    EXPECT_TRUE(packet.cut);
    ASSERT_GE(packet.fd, 0);
    ::close(packet.fd);
    // Every copy of the pipe's write end is closed: its reader sees the end.
    char byte;
    EXPECT_EQ(::read(pair[0], &byte, 1), 0);
    ::close(pair[0]);
}

TEST(DescriptorPacket, ASendThatMayNotWaitFailsOnAPeerThatReadsNothing)
{
    // The event loop answers on the page's channel: a page that reads none of its replies must
    // not hold it up once the socket is full.
    SocketPair ends;
    const std::string reply(1024, 'r');
    int sent = 0;
    while (send_packet(ends.host.get(), std::span(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()), -1, false))
        ASSERT_LT(++sent, 100000) << "the socket never filled";
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << std::strerror(errno);
    EXPECT_GT(sent, 0);
}

} // namespace
} // namespace kelvoran::testing
