/*
 * Decides which paths count as HWP/HWPX documents and turns paths into display text. Extensions
 * are read from the last name component and lowered in ASCII only. validate_document_path checks
 * the extension both before and after canonicalising, and ensure_extension appends an extension
 * that is missing or different.
 */
#include "host/file_rules.h"

#include "host/system/file_info.h"
#include "host/system/text.h"
#include "host/utf8.h"

#include <system_error>

namespace kelvoran {

namespace {

// The last component of the path, or nothing for a path that ends in a root, a separator,
// "." or "..".
std::optional<system::NativeString> file_name_of(const std::filesystem::path& path)
{
    system::NativeString name = path.filename().native();
    // The names are compared with the native forms of "." and "..", so the test works with either
    // character width.
    if (name.empty() || name == std::filesystem::path(".").native() || name == std::filesystem::path("..").native())
        return std::nullopt;
    return name;
}

} // namespace

std::string os_to_string(std::string_view system_string)
{
    // Invalid sequences are replaced by utf8::make_valid rather than refused.
    return utf8::make_valid(system_string);
}

#ifdef _WIN32
std::string os_to_string(std::wstring_view system_string)
{
    return system::to_utf8(system_string);
}
#endif

std::string strip_verbatim(const std::filesystem::path& path)
{
    // The prefix goes only when a drive letter and colon follow it: "\\?\C:\a.hwp" becomes
    // "C:\a.hwp", while "\\?\UNC\..." keeps it because its second character is 'N'.
    static constexpr std::string_view kVerbatimPrefix = "\\\\?\\";
    std::string text = system::to_utf8(path);
    std::string_view view = text;
    if (view.size() >= kVerbatimPrefix.size() && view.starts_with(kVerbatimPrefix)) {
        std::string_view rest = view.substr(kVerbatimPrefix.size());
        if (rest.size() >= 2 && rest[1] == ':')
            return std::string(rest);
    }
    return text;
}

std::optional<std::string> lower_extension(const std::filesystem::path& path)
{
    auto name = file_name_of(path);
    if (!name)
        return std::nullopt;
    auto dot = name->rfind(std::filesystem::path::value_type('.'));
    // A leading dot is not an extension, so ".hwp" has none; "a." passes and yields an empty
    // extension.
    if (dot == system::NativeString::npos || dot == 0)
        return std::nullopt;
    // An extension that is not exact UTF-8 gives nothing, so such a file is never a document.
    auto valid = system::to_utf8_exact(system::NativeView(*name).substr(dot + 1));
    if (!valid)
        return std::nullopt;
    std::string extension = std::move(*valid);
    // "HWPX" becomes "hwpx"; bytes outside A–Z are left as they are.
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

bool is_document_path(const std::filesystem::path& path)
{
    auto extension = lower_extension(path);
    return extension && (*extension == "hwp" || *extension == "hwpx");
}

std::expected<std::filesystem::path, PathRejection> validate_document_path(const std::filesystem::path& path)
{
    if (!is_document_path(path))
        return std::unexpected(PathRejection::NotDocument);
    // A failed canonicalisation and a non-regular file both answer Missing.
    auto canonical = canonicalize(path);
    if (!canonical)
        return std::unexpected(PathRejection::Missing);
    if (system::file_kind(*canonical) != system::FileKind::Regular)
        return std::unexpected(PathRejection::Missing);
    // A link named like a document may lead to any other kind of file.
    if (!is_document_path(*canonical))
        return std::unexpected(PathRejection::NotDocument);
    // The display path would carry U+FFFD in place of what it cannot spell, and name no file.
    if (!system::to_utf8_exact(canonical->native()))
        return std::unexpected(PathRejection::Unnamable);
    return *canonical;
}

std::filesystem::path ensure_extension(const std::filesystem::path& path, std::string_view extension)
{
    // A nullopt extension never equals the wanted one, so a name without an extension gets one.
    // "report.HWP" with "hwp" comes back unchanged, while "report.txt" becomes "report.txt.hwp":
    // the extension is appended, not replaced.
    if (lower_extension(path) == extension)
        return path;
    auto name = file_name_of(path);
    std::filesystem::path renamed = name.value_or(system::NativeString{});
    renamed += system::path_from_utf8(".").native();
    renamed += system::path_from_utf8(extension).native();
    // With no file name, as in "dir/" or "dir/..", the new name ".hwp" is added as a child:
    // "dir/.hwp".
    if (!name)
        return path / renamed;
    auto result = path;
    result.replace_filename(renamed);
    return result;
}

} // namespace kelvoran
