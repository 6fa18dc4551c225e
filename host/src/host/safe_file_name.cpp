#include "host/file_rules.h"

#include "host/system/text.h"

#include <array>

namespace kelvoran {

namespace {

// Every character with the Unicode White_Space property, in UTF-8. UTF-8 is self-synchronising,
// so matching these encodings at either end of a string is the same as decoding it.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t", "\n", "\v", "\f", "\r", " ",
    "\xC2\x85",     // U+0085
    "\xC2\xA0",     // U+00A0
    "\xE1\x9A\x80", // U+1680
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", // U+2000..U+200A
    "\xE2\x80\xA8", // U+2028
    "\xE2\x80\xA9", // U+2029
    "\xE2\x80\xAF", // U+202F
    "\xE2\x81\x9F", // U+205F
    "\xE3\x80\x80", // U+3000
};

bool strip_one_prefix(std::string_view& text)
{
    for (auto space : kWhiteSpace) {
        if (text.starts_with(space)) {
            text.remove_prefix(space.size());
            return true;
        }
    }
    return false;
}

bool strip_one_suffix(std::string_view& text)
{
    for (auto space : kWhiteSpace) {
        if (text.ends_with(space)) {
            text.remove_suffix(space.size());
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<std::string> safe_file_name(std::string_view suggested)
{
    auto separator = suggested.find_last_of("/\\");
    std::string_view name = separator == std::string_view::npos ? suggested : suggested.substr(separator + 1);

    // White space goes before the leading dots, so white space after leading dots stays.
    while (strip_one_prefix(name)) {
    }
    while (strip_one_suffix(name)) {
    }
    while (name.starts_with('.'))
        name.remove_prefix(1);

    if (name.empty())
        return std::nullopt;
    auto extension = lower_extension(system::path_from_utf8(name));
    if (!extension || (*extension != "hwp" && *extension != "hwpx" && *extension != "pdf"))
        return std::nullopt;
    return std::string(name);
}

} // namespace kelvoran
