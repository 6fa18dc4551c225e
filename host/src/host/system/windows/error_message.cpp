/*
 * Formats a Windows error code as the system's own message in UTF-8, trimmed of trailing line
 * breaks and spaces.
 */
#include "host/system/error_message.h"

#include "host/system/text.h"

#include <windows.h>

namespace kelvoran::system {

std::string error_message(int code)
{
    wchar_t* buffer = nullptr;
    // The system allocates the buffer, freed with LocalFree below; language 0 lets the system
    // choose.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // A code with no message answers, say, "Unknown error 1234" for 1234.
    if (length == 0 || !buffer)
        return "Unknown error " + std::to_string(code);
    std::wstring_view text(buffer, length);
    // System messages end with "\r\n", which would break a one-line message.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.remove_suffix(1);
    // Converted before LocalFree, because text still points into the buffer.
    std::string message = to_utf8(text);
    ::LocalFree(buffer);
    return message;
}

} // namespace kelvoran::system
