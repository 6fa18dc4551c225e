#pragma once

// What the systems the tests run on answer differently: their error codes and messages, the
// canonical form of a path, names that are not valid Unicode, and whether links can be made.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvoran::testing {

// The value of this system: errno codes on Linux, GetLastError codes on Windows, and so on.
template <typename T>
constexpr T by_system([[maybe_unused]] T on_linux, [[maybe_unused]] T on_windows)
{
#ifdef _WIN32
    return on_windows;
#else
    return on_linux;
#endif
}

// Windows error codes, for cases that name them in builds without windows.h.
namespace windows_error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kAccessDenied = 5;
} // namespace windows_error

// The text the host shows for a system error code: the system's own message, in the words of its
// version and language, then the code.
std::string system_error_text(int code);

// The canonical form of an existing path, worked out without the host's code: the library's
// canonical path, on Windows in the extended-length form ("\\?\C:\..." or "\\?\UNC\...").
std::filesystem::path canonical_form(const std::filesystem::path& path);

// `before`, one unit the system accepts in a name that is not valid Unicode (a stray byte on
// Linux, an unpaired surrogate on Windows), then `after`. It shows as U+FFFD.
std::filesystem::path with_invalid_unit(std::string_view before, std::string_view after);

// Makes `link` a symbolic link to `target`, a folder link when `target` is a folder. Answers why
// not when this system cannot make a link here, for the test to skip itself with the reason.
[[nodiscard]] std::optional<std::string> make_link(const std::filesystem::path& target,
                                                   const std::filesystem::path& link);

// Whether a file that a reader holds open (sharing deletion, as read_text does) can be renamed
// over, tried in `folder`. Answers why not where the system refuses, for the test to skip itself.
[[nodiscard]] std::optional<std::string> cannot_replace_a_file_being_read(const std::filesystem::path& folder);

} // namespace kelvoran::testing
