#include "lifecycle/commands.h"

#include "host/percent_encoding.h"
#include "host/utf8.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace kelvoran {

namespace {

// Header values travel as visible ASCII; anything else was not written by the page's encoder.
bool is_header_byte(unsigned char c)
{
    return (c >= 0x20 && c <= 0x7E) || c == '\t';
}

} // namespace

std::expected<std::string, Message> request_header(const std::vector<Header>& headers, std::string_view name)
{
    // Whatever went wrong, the page hears one thing: the header it should have sent is not usable.
    const auto missing = [&] { return std::unexpected("요청에 " + std::string(name) + " 가 없어요."); };

    auto found = header_value(headers, name);
    if (!found)
        return missing();
    const std::string_view value = *found;
    if (!std::all_of(value.begin(), value.end(), [](char c) { return is_header_byte(static_cast<unsigned char>(c)); }))
        return missing();
    auto decoded = percent_decode(value);
    if (!decoded || !utf8::is_valid(*decoded))
        return missing();
    return std::move(*decoded);
}

} // namespace kelvoran
