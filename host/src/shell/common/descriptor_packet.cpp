/*
 * Wraps sendmsg and recvmsg for single packets that carry at most one SCM_RIGHTS descriptor.
 * send_packet attaches control data only when a descriptor is given. receive_packet keeps the
 * first descriptor it finds and closes any others. It marks the packet cut when bytes or control
 * data did not fit.
 */
#include "shell/common/descriptor_packet.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvoran {

namespace {

// Room for the one descriptor agreed on and one more, so that a packet with more shows.
constexpr std::size_t kControlRoom = CMSG_SPACE(2 * sizeof(int));

} // namespace

bool send_packet(int socket, std::span<const std::uint8_t> bytes, int fd, bool wait)
{
    iovec data{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    // There is room for exactly one descriptor. When fd is -1, msg_control stays null and no
    // control data is sent.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
    }
    ssize_t sent;
    // Only EINTR is retried. With wait false, a socket that cannot take the packet fails at once,
    // and the call answers false.
    do
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL | (wait ? 0 : MSG_DONTWAIT));
    while (sent < 0 && errno == EINTR);
    // An error, or any count other than the whole span, answers false.
    return sent >= 0 && static_cast<std::size_t>(sent) == bytes.size();
}

ReceivedPacket receive_packet(int socket, std::span<std::uint8_t> into)
{
    iovec data{into.data(), into.size()};
    alignas(cmsghdr) char control[kControlRoom] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ReceivedPacket packet;
    // MSG_CMSG_CLOEXEC marks each received descriptor close-on-exec as it arrives.
    do
        packet.length = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    while (packet.length < 0 && errno == EINTR);
    // On an error, no control data is examined and fd stays -1. A length of 0 still falls through
    // to the descriptor scan.
    if (packet.length < 0)
        return packet;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        // The descriptor count comes from the header's length. Two descriptors give cmsg_len
        // CMSG_LEN(2 * sizeof(int)), and subtracting CMSG_LEN(0) then dividing by sizeof(int)
        // gives 2.
        std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int received;
            std::memcpy(&received, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
            // The first descriptor is kept. Each further one is closed here so it does not leak to
            // the caller, and its arrival marks the packet cut.
            if (packet.fd < 0) {
                packet.fd = received;
            } else {
                ::close(received);
                packet.cut = true;
            }
        }
    }
    // MSG_TRUNC means bytes beyond `into` were lost. MSG_CTRUNC means the kernel dropped
    // descriptors beyond kControlRoom.
    if (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC))
        packet.cut = true;
    return packet;
}

} // namespace kelvoran
