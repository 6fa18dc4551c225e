/*
 * Splits a command line into arguments by the shell's quoting rules, and answers this process's
 * own arguments from its command line.
 */
#include "host/system/arguments.h"

#include <windows.h>
// after windows.h, which it builds on
#include <shellapi.h>

namespace kelvoran::system {

std::vector<std::wstring> split_command_line(std::wstring_view command_line)
{
    // Copied so the call gets a NUL-terminated string, which a string_view need not end in.
    const std::wstring terminated(command_line);
    int count = 0;
    wchar_t** split = ::CommandLineToArgvW(terminated.c_str(), &count);
    std::vector<std::wstring> arguments;
    // A failed split answers no arguments rather than an error.
    if (!split)
        return arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        arguments.emplace_back(split[i]);
    ::LocalFree(split);
    return arguments;
}

std::vector<NativeString> process_arguments() { return split_command_line(::GetCommandLineW()); }

} // namespace kelvoran::system
