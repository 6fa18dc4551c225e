/*
 * Converts between the system's UTF-16 native strings and UTF-8. to_utf8 decodes one unit at a
 * time, joining surrogate pairs and turning unpaired halves into U+FFFD. to_utf8_exact runs the
 * same pass but answers nothing if any replacement was needed. path_from_utf8 goes the other way:
 * it first repairs the UTF-8 through utf8::make_valid so every sequence decodes, then writes code
 * points at or above U+10000 as surrogate pairs.
 */
#include "host/system/text.h"

#include "host/utf8.h"

namespace kelvoran::system {

namespace {

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Picks 1 to 4 bytes by range; e.g. U+00E9 is below 0x800, so it becomes 0xC3 (0xC0|0x03) and 0xA9
// (0x80|0x29).
void append_utf8(std::string& out, char32_t code_point)
{
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD. Answers whether every unit was valid.
bool decode_utf16(NativeView text, std::string& out)
{
    bool valid = true;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Going through char16_t makes each unit 0..0xFFFF before widening, whatever the
        // signedness of the native character type.
        const char32_t unit = static_cast<char16_t>(text[i]);
        if (is_high_surrogate(unit) && i + 1 < text.size() && is_low_surrogate(static_cast<char16_t>(text[i + 1]))) {
            const char32_t low = static_cast<char16_t>(text[++i]);
            // Worked: high 0xD83D with low 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            append_utf8(out, 0xFFFD);
            valid = false;
        } else {
            append_utf8(out, unit);
        }
    }
    return valid;
}

} // namespace

std::string to_utf8(NativeView text)
{
    std::string out;
    decode_utf16(text, out);
    return out;
}

std::string to_utf8(const std::filesystem::path& path) { return to_utf8(NativeView(path.native())); }

std::optional<std::string> to_utf8_exact(NativeView text)
{
    std::string out;
    if (!decode_utf16(text, out))
        return std::nullopt;
    return out;
}

std::filesystem::path path_from_utf8(std::string_view text)
{
    const std::string valid = utf8::make_valid(text);
    std::wstring wide;
    wide.reserve(valid.size());
    std::string_view rest = valid;
    while (!rest.empty()) {
        auto decoded = utf8::decode_one(rest); // always succeeds: the text was made valid
        char32_t code_point = decoded ? decoded->code_point : 0xFFFD;
        rest.remove_prefix(decoded ? decoded->length : 1);
        // Worked: 0x1F600 less 0x10000 is 0xF600, whose top ten bits 0x3D give 0xD83D and low ten
        // bits 0x200 give 0xDE00.
        if (code_point >= 0x10000) {
            code_point -= 0x10000;
            wide += static_cast<wchar_t>(0xD800 + (code_point >> 10));
            wide += static_cast<wchar_t>(0xDC00 + (code_point & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(code_point);
        }
    }
    return std::filesystem::path(std::move(wide));
}

} // namespace kelvoran::system
