/*
 * Decodes percent escapes in two ways that share escape_at to read one "%XX" into a byte:
 * percent_decode gives nothing on any broken escape, while percent_decode_keeping_invalid copies a
 * broken one through.
 */
#include "host/percent_encoding.h"

#include "host/ascii.h"

namespace kelvoran {

namespace {

// The byte of the escape at `text[at]` ("%XX"), or nothing when there is none there.
std::optional<char> escape_at(std::string_view text, std::size_t at)
{
    // With at below the size, fewer than three characters left means the two hex digits at at+1
    // and at+2 would be out of range.
    if (text[at] != '%' || text.size() - at < 3)
        return std::nullopt;
    auto high = ascii::hex_digit_value(text[at + 1]);
    auto low = ascii::hex_digit_value(text[at + 2]);
    if (!high || !low)
        return std::nullopt;
    // For example "%4a" gives 4 << 4 | 10, the byte 0x4A.
    return static_cast<char>(*high << 4 | *low);
}

} // namespace

std::optional<std::string> percent_decode(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        auto byte = escape_at(text, i);
        if (!byte)
            return std::nullopt;
        decoded.push_back(*byte);
        // Skips the two hex digits; the loop's ++i then passes the '%'.
        i += 2;
    }
    return decoded;
}

std::string percent_decode_keeping_invalid(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (auto byte = escape_at(text, i)) {
            decoded.push_back(*byte);
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

} // namespace kelvoran
