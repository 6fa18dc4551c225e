#include "host/file_rules.h"

#include "host/utf8.h"

#include <system_error>

namespace kelvoran {

namespace {

// The last component of the path, or nothing for a path that ends in a root, a separator,
// "." or "..".
std::optional<std::string> file_name_of(const std::filesystem::path& path)
{
    std::string name = path.filename().native();
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    return name;
}

} // namespace

std::string os_to_string(std::string_view system_string)
{
    return utf8::make_valid(system_string);
}

std::string strip_verbatim(const std::filesystem::path& path)
{
    static constexpr std::string_view kVerbatimPrefix = "\\\\?\\";
    std::string text = os_to_string(path.native());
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
    auto dot = name->rfind('.');
    if (dot == std::string::npos || dot == 0)
        return std::nullopt;
    std::string extension = name->substr(dot + 1);
    if (!utf8::is_valid(extension))
        return std::nullopt;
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
    auto canonical = canonicalize(path);
    if (!canonical)
        return std::unexpected(PathRejection::Missing);
    std::error_code error;
    if (!std::filesystem::is_regular_file(*canonical, error))
        return std::unexpected(PathRejection::Missing);
    // A link named like a document may lead to any other kind of file.
    if (!is_document_path(*canonical))
        return std::unexpected(PathRejection::NotDocument);
    return *canonical;
}

std::filesystem::path ensure_extension(const std::filesystem::path& path, std::string_view extension)
{
    if (lower_extension(path) == extension)
        return path;
    auto name = file_name_of(path);
    std::string renamed = name.value_or("");
    renamed += '.';
    renamed += extension;
    if (!name)
        return path / renamed;
    auto result = path;
    result.replace_filename(renamed);
    return result;
}

} // namespace kelvoran
