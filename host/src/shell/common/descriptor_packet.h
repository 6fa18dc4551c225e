#pragma once

// Packets of a sequenced-packet socket that carry at most one file descriptor beside their bytes:
// what both ends of the page's channel and of a raw body's channel send each other. POSIX only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <sys/types.h>

namespace kelvoran {

// Sends `bytes` as one packet, with `fd` beside them unless it is -1 (the socket passes a copy;
// the caller keeps its own). False when the socket did not take the packet whole. Never raises
// SIGPIPE; any thread.
bool send_packet(int socket, std::span<const std::uint8_t> bytes, int fd = -1, bool wait = true);

struct ReceivedPacket {
    ssize_t length = -1; // the packet's bytes; 0 when the other end is gone, -1 on an error
    int fd = -1;         // the descriptor it carried, now the caller's to close; -1 for none
    bool cut = false;    // larger than the buffer, or with more descriptors than one (those closed)
};

// Waits for one packet and puts its bytes into `into`.
ReceivedPacket receive_packet(int socket, std::span<std::uint8_t> into);

} // namespace kelvoran
