#pragma once

// How the host names, admits and writes document files. Stateless; safe on any thread.

#include "host/system/file_write.h"
#include "host/system/folder.h"
#include "host/system/text.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace kelvoran {

// Why a path cannot be opened as a document.
enum class PathRejection {
    NotDocument, // not .hwp/.hwpx, before or after resolving links
    Missing,     // cannot be canonicalised, or is not an existing regular file
    Unnamable,   // its canonical path is not valid Unicode, so the page could never name it
};

// The system's description of an error: "<system message> (os error <code>)".
std::string error_text(const std::error_code& error);

// The system's canonical form of an existing path (absolute, links resolved), or the error text.
std::expected<std::filesystem::path, std::string> canonicalize(const std::filesystem::path& path);

// A system string as UTF-8; every invalid unit becomes U+FFFD.
std::string os_to_string(std::string_view system_string);
#ifdef _WIN32
// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string os_to_string(std::wstring_view system_string);
#endif

// The display form of a (canonical) path: without the extended-length prefix of a drive path.
std::string strip_verbatim(const std::filesystem::path& path);

// The file name's extension, ASCII letters lowered; nothing when the name has none.
std::optional<std::string> lower_extension(const std::filesystem::path& path);

// True for .hwp and .hwpx in any letter case.
bool is_document_path(const std::filesystem::path& path);

// The canonical path of an existing HWP/HWPX file, or why it is refused.
std::expected<std::filesystem::path, PathRejection> validate_document_path(const std::filesystem::path& path);

// A suggested save-as name cleaned to a bare file name with a save extension, or nothing.
std::optional<std::string> safe_file_name(std::string_view suggested);

// The path unchanged when it already has the extension, otherwise with "." + extension appended.
std::filesystem::path ensure_extension(const std::filesystem::path& path, std::string_view extension);

// Replaces the target in one rename through "<target>.kelvoran-tmp"; on failure the target is untouched.
// Writes to the same target from several threads of this process run one after the other.
// The target's folder is the one its path names, links followed.
std::expected<void, std::string> write_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// The same for the entry `name` of a folder that is already open: the temporary file is made,
// and the rename done, in that very folder. A regular file at `name` that the user may not
// write is refused with the write failure and left alone.
std::expected<void, std::string> write_atomic_in(const system::Folder& folder, system::NativeView name,
                                                 std::span<const std::uint8_t> bytes);

#ifndef _WIN32
// The same, the temporary file filled by `fill` (see system::replace_in_folder_filled).
std::expected<void, std::string> write_atomic_filled_in(const system::Folder& folder, system::NativeView name,
                                                        const system::FileFiller& fill);
#endif

inline constexpr std::string_view kTemporarySuffix = ".kelvoran-tmp";

// The temporary file's name for a target named `name`: `name` with kTemporarySuffix, or, when
// that would be longer than `longest_name` units, the start of `name`, "~", 16 hexadecimal
// digits of a digest of `name`, and kTemporarySuffix, together `longest_name` units at most.
system::NativeString temporary_name(system::NativeView name, std::size_t longest_name);

// The error text for a path with a NUL character, which the system cannot be given at all.
inline constexpr std::string_view kNulInPathText = "the path contains a NUL character";

} // namespace kelvoran
