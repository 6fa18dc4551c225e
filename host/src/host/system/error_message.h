#pragma once

// The system's message for one of its error codes (errno on Linux, GetLastError on Windows),
// without trailing line breaks.

#include <string>

namespace kelvoran::system {

std::string error_message(int code);

} // namespace kelvoran::system
