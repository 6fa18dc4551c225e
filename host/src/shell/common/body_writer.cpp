/*
 * Answers the host's one request for a raw body. It receives a one-byte packet carrying the target
 * file, writes the bytes with pwrite, closes the file and sends back a BodyWritten holding the
 * count and any error.
 */
#include "shell/common/body_writer.h"

#include "shell/common/descriptor_packet.h"
#include "shell/common/descriptor_wire.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvoran {

void write_body_when_asked(int channel, const std::uint8_t* data, std::size_t size)
{
    std::uint8_t mark = 0;
    ReceivedPacket asked = receive_packet(channel, std::span(&mark, 1));
    // A receive error or the channel's end also leaves fd at -1, and in every such case nothing is
    // answered.
    if (asked.fd < 0)
        return; // no file: the host wants no body
    // A packet that was cut short, or that carried extra descriptors, is not acted on: its file is
    // closed unwritten and no answer goes back.
    if (asked.cut) {
        ::close(asked.fd);
        return;
    }
    BodyWritten answer;
    while (answer.count < size) {
        // Each pwrite starts at the running count, so after a partial write the next one resumes
        // exactly where the last stopped.
        ssize_t count = ::pwrite(asked.fd, data + answer.count, size - answer.count, static_cast<off_t>(answer.count));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            // A write of zero bytes would loop forever, so it ends the loop as EIO; count keeps
            // what was written before it.
            answer.error = count < 0 ? errno : EIO;
            break;
        }
        answer.count += static_cast<std::uint64_t>(count);
    }
    ::close(asked.fd);
    (void)send_packet(channel, std::span(reinterpret_cast<const std::uint8_t*>(&answer), sizeof answer));
}

} // namespace kelvoran
