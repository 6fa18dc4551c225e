#pragma once

// Names of parameterised cases from their descriptions: GoogleTest accepts only [A-Za-z0-9_].

#include <string>

namespace kelvoran::testing {

inline std::string case_name(std::string description)
{
    for (auto& c : description) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum)
            c = '_';
    }
    return description;
}

} // namespace kelvoran::testing
