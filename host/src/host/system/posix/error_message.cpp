/*
 * Turns an errno value into the system category's message text.
 */
#include "host/system/error_message.h"

#include <system_error>

namespace kelvoran::system {

std::string error_message(int code) { return std::system_category().message(code); }

} // namespace kelvoran::system
