#pragma once

// Strict UTF-8 decoding, shared by the file rules and the request-header decoder.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelvoran::utf8 {

struct Decoded {
    char32_t code_point;
    std::size_t length; // bytes taken from the input
};

// The code point at the start of `text`, or nothing when it does not begin with a well-formed
// sequence (no overlong forms, no surrogates, nothing above U+10FFFF). On failure `*invalid_length`
// is the length of the maximal ill-formed prefix that one U+FFFD replaces (always at least 1).
std::optional<Decoded> decode_one(std::string_view text, std::size_t* invalid_length = nullptr);

bool is_valid(std::string_view text);

// A copy of `text` with each maximal ill-formed subsequence replaced by one U+FFFD.
std::string make_valid(std::string_view text);

} // namespace kelvoran::utf8
