#include "lifecycle/commands.h"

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

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char min_second = 0x80;
        unsigned char max_second = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                min_second = 0xA0; // overlong
            if (lead == 0xED)
                max_second = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                min_second = 0x90; // overlong
            if (lead == 0xF4)
                max_second = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        if (text.size() - i < length)
            return false;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < min_second || second > max_second)
            return false;
        for (std::size_t k = 2; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < 0x80 || next > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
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
    if (!decoded || !is_valid_utf8(*decoded))
        return missing();
    return std::move(*decoded);
}

} // namespace kelvoran
