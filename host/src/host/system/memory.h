#pragma once

// Backing fresh memory before a read fills it.

#include <cstddef>
#include <cstdint>

namespace kelvoran::system {

// Asks the system to back the whole pages inside [data, data + size) with memory now, in one
// call, instead of one page fault per page while a read writes into them: on the machines this
// runs on, that nearly halves the cost of reading into a fresh buffer. Only advice: the bytes
// stay as they are, and a system that cannot do it simply lets the read fault as before.
void prefault_for_writing(std::uint8_t* data, std::size_t size);

} // namespace kelvoran::system
