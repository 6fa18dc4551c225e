/*
 * Decodes UTF-8 one sequence at a time under the strict well-formedness rules, and builds checking
 * and repair on that step. decode_one answers either the code point with its byte length or,
 * through the optional out-parameter, how many bytes one replacement character should cover.
 * is_valid stops at the first failure; make_valid copies good sequences unchanged and writes
 * U+FFFD for each bad run, then skips that run.
 */
#include "host/utf8.h"

namespace kelvoran::utf8 {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

std::optional<Decoded> decode_one(std::string_view text, std::size_t* invalid_length)
{
    // Records how far the ill-formed prefix reaches before answering nothing; a caller that passes
    // no pointer learns only that decoding failed.
    auto fail = [&](std::size_t length) -> std::optional<Decoded> {
        if (invalid_length)
            *invalid_length = length;
        return std::nullopt;
    };
    // Empty input reports length 0; the loops in is_valid and make_valid stop on empty text, so
    // they never get here.
    if (text.empty())
        return fail(0);
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80)
        return Decoded{lead, 1};

    // Length of the sequence and the allowed range of its second byte (Unicode Table 3-7).
    std::size_t length = 0;
    unsigned char second_min = 0x80, second_max = 0xBF;
    char32_t code_point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
        if (lead == 0xE0)
            second_min = 0xA0; // no overlong forms
        else if (lead == 0xED)
            second_max = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07;
        if (lead == 0xF0)
            second_min = 0x90;
        else if (lead == 0xF4)
            second_max = 0x8F; // nothing above U+10FFFF
    } else {
        // Continuation bytes, 0xC0, 0xC1 and 0xF5 upward can never start a sequence, so exactly
        // one byte is replaced.
        return fail(1);
    }

    // A short or broken sequence fails at i, covering only the bytes already accepted; e.g. E2 82
    // followed by 'A' fails at i 2, so E2 82 becomes one U+FFFD and 'A' is decoded next.
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size())
            return fail(i);
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool in_range = i == 1 ? (byte >= second_min && byte <= second_max) : is_continuation(byte);
        if (!in_range)
            return fail(i);
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    return Decoded{code_point, length};
}

bool is_valid(std::string_view text)
{
    while (!text.empty()) {
        auto decoded = decode_one(text);
        if (!decoded)
            return false;
        text.remove_prefix(decoded->length);
    }
    return true;
}

std::string make_valid(std::string_view text)
{
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::size_t invalid_length = 0;
        if (auto decoded = decode_one(text, &invalid_length)) {
            out.append(text.substr(0, decoded->length));
            text.remove_prefix(decoded->length);
        } else {
            out.append(kReplacement);
            text.remove_prefix(invalid_length);
        }
    }
    return out;
}

} // namespace kelvoran::utf8
