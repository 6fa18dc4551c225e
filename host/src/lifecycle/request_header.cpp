#include "lifecycle/commands.h"

#include "host/utf8.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace kelvoran {

namespace {

bool same_name(std::string_view a, std::string_view b)
{
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
        return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
    });
}

// Header values travel as visible ASCII; anything else was not written by the page's encoder.
bool is_header_byte(unsigned char c)
{
    return (c >= 0x20 && c <= 0x7E) || c == '\t';
}

std::optional<unsigned> hex_value(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// Strict percent decoding: every "%" needs two hex digits after it; "+" is an ordinary byte.
std::optional<std::string> percent_decode(std::string_view value)
{
    std::string decoded;
    decoded.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c != '%') {
            decoded.push_back(static_cast<char>(c));
            continue;
        }
        if (value.size() - i < 3)
            return std::nullopt;
        auto high = hex_value(static_cast<unsigned char>(value[i + 1]));
        auto low = hex_value(static_cast<unsigned char>(value[i + 2]));
        if (!high || !low)
            return std::nullopt;
        decoded.push_back(static_cast<char>(*high << 4 | *low));
        i += 2;
    }
    return decoded;
}


} // namespace

std::expected<std::string, Message> request_header(const std::vector<Header>& headers, std::string_view name)
{
    // Whatever went wrong, the page hears one thing: the header it should have sent is not usable.
    const auto missing = [&] { return std::unexpected("요청에 " + std::string(name) + " 가 없어요."); };

    auto found = std::find_if(headers.begin(), headers.end(), [&](const Header& header) { return same_name(header.name, name); });
    if (found == headers.end())
        return missing();
    const std::string_view value = found->value;
    if (!std::all_of(value.begin(), value.end(), [](char c) { return is_header_byte(static_cast<unsigned char>(c)); }))
        return missing();
    auto decoded = percent_decode(value);
    if (!decoded || !utf8::is_valid(*decoded))
        return missing();
    return std::move(*decoded);
}

} // namespace kelvoran
