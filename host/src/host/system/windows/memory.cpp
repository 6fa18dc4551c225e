#include "host/system/memory.h"

namespace kelvoran::system {

// Committed memory is backed on first touch; nothing to ask for ahead of a read.
void prefault_for_writing(std::uint8_t*, std::size_t) {}

} // namespace kelvoran::system
