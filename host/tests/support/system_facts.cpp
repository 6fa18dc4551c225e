/*
 * Gives tests the system-dependent answers they compare against. There is one version built on the
 * Win32 API and one for other systems built on std::filesystem. make_link and
 * cannot_replace_a_file_being_read answer a reason string when the system refuses and nullopt when
 * the test can go on. The Windows versions also clean up their probe files.
 */
#include "support/system_facts.h"

#include "host/system/error_message.h"
#include "host/system/text.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelvoran::testing {

namespace fs = std::filesystem;

std::string system_error_text(int code)
{
    // For code 5 this gives the system's message followed by " (os error 5)".
    return system::error_message(code) + " (os error " + std::to_string(code) + ")";
}

#ifdef _WIN32
fs::path canonical_form(const fs::path& path)
{
    const std::wstring plain = fs::canonical(path).native();
    if (plain.starts_with(LR"(\\)"))
        return fs::path(LR"(\\?\UNC\)" + plain.substr(2));
    return fs::path(LR"(\\?\)" + plain);
}

fs::path with_invalid_unit(std::string_view before, std::string_view after)
{
    std::wstring name = system::path_from_utf8(before).native();
    // 0xD800 is a high surrogate, and with no low half after it the name is not valid UTF-16.
    name += wchar_t(0xD800);
    name += system::path_from_utf8(after).native();
    return fs::path(std::move(name));
}

std::optional<std::string> make_link(const fs::path& target, const fs::path& link)
{
    std::error_code ignored;
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    // The folder flag follows the target; when the target is missing, the ignored error makes
    // is_directory false and a file link is made.
    if (fs::is_directory(target, ignored))
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags))
        return "this system does not let this process make symbolic links (error " + std::to_string(::GetLastError()) +
               "; Windows needs developer mode or the privilege to make them)";
    // Without following the link: a dangling link is still there.
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    // A success answer alone is not enough: the reparse-point bit must be set on the link itself.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return "the system reported a symbolic link made but there is none (Wine's CreateSymbolicLinkW "
               "answers success and makes nothing)";
    return std::nullopt;
}

std::optional<std::string> cannot_replace_a_file_being_read(const fs::path& folder)
{
    const auto held = folder / "held-open.probe";
    const auto replacement = folder / "replacement.probe";
    for (const auto& probe : {held, replacement}) {
        // CREATE_ALWAYS makes each probe empty even when a file of that name is already there.
        HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return "cannot make a probe file (error " + std::to_string(::GetLastError()) + ")";
        ::CloseHandle(file);
    }
    // The reader shares read, write and delete, as read_text does; if it cannot be opened, the
    // rename is still tried without a reader.
    HANDLE reader = ::CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool replaced = ::MoveFileExW(replacement.c_str(), held.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    // The error is read at once, before CloseHandle and DeleteFileW can replace it.
    const DWORD error = replaced ? 0 : ::GetLastError();
    if (reader != INVALID_HANDLE_VALUE)
        ::CloseHandle(reader);
    ::DeleteFileW(held.c_str());
    ::DeleteFileW(replacement.c_str());
    if (!replaced)
        return "this system does not rename over a file that a reader holds open, even one that shares "
               "deletion (error " + std::to_string(error) + "; Wine refuses it, and so does Windows without "
               "POSIX rename semantics)";
    return std::nullopt;
}
#else
fs::path canonical_form(const fs::path& path) { return fs::canonical(path); }

fs::path with_invalid_unit(std::string_view before, std::string_view after)
{
    // 0xFF never appears in valid UTF-8, so this one byte makes the name invalid while Linux still
    // accepts it.
    return fs::path(std::string(before) + '\xFF' + std::string(after));
}

std::optional<std::string> make_link(const fs::path& target, const fs::path& link)
{
    std::error_code error;
    // The error-code overload turns a refusal into a skip reason instead of an exception.
    fs::create_symlink(target, link, error);
    if (error)
        return "cannot make a symbolic link here: " + error.message();
    return std::nullopt;
}

// A rename replaces the name; readers keep the file they opened.
std::optional<std::string> cannot_replace_a_file_being_read(const fs::path&) { return std::nullopt; }
#endif

} // namespace kelvoran::testing
