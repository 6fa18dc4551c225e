#pragma once

// The process's arguments as the system splits its command line, program path first, kept as
// system strings.

#include "host/system/text.h"

#include <string_view>
#include <vector>

namespace kelvoran::system {

std::vector<NativeString> process_arguments();

#ifdef _WIN32
// The system's splitting of a command line (quotes, backslashes before quotes).
std::vector<std::wstring> split_command_line(std::wstring_view command_line);
#endif

} // namespace kelvoran::system
