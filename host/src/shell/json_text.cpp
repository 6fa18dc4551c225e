#include "shell/json_text.h"

namespace kelvoran {

nlohmann::json parse_json_text(std::string_view text)
{
    // JSON text never holds a NUL, outside strings or inside them (there it must be escaped).
    if (text.find('\0') != std::string_view::npos)
        return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, nullptr, false);
}

} // namespace kelvoran
