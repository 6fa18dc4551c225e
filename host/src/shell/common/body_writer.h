#pragma once

// The web process's end of a raw body's channel (see descriptor_wire.h), free of WebKit so that
// both ends can be tested together.

#include <cstddef>
#include <cstdint>

namespace kelvoran {

// Waits for the file the host wants the body in, writes `size` bytes from `data` into it from
// offset 0, closes it and answers how that went. Returns at once when the host wants no body.
// Called on the page's thread: the page cannot change the bytes before they are in the file.
void write_body_when_asked(int channel, const std::uint8_t* data, std::size_t size);

} // namespace kelvoran
